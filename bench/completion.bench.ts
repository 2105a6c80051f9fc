// Completion on the 120-page script: a letter typed in an empty cue (or scene heading) until the frame that shows
// the popup has ended, beside a letter the completion offers nothing for in the same empty cue (the same edit
// without a popup) and a letter typed in an action (the typing floor). They take turns.
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';
import { showGeneratedScript } from './showScript';

const keystrokes = Number(process.env.BENCH_KEYS ?? 30);

type Probe = { times: number[]; popups: number };

// From the key's event to the end of the first frame drawn after it, noting whether that frame showed the popup.
function installProbe(): void {
  const probe: Probe = { times: [], popups: 0 };
  (window as unknown as { __probe: Probe }).__probe = probe;
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key.length !== 1) return;
      const now = performance.now();
      const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
      setTimeout(() =>
        requestAnimationFrame(() =>
          setTimeout(() => {
            if (document.querySelector('.completion-popup .mention-row')) probe.popups++;
            probe.times.push(performance.now() - start);
          }, 0),
        ),
      0);
    },
    true,
  );
}

const probe = (app: App) => app.execute<Probe>(() => (window as unknown as { __probe: Probe }).__probe);

// The caret at the end of the `index`th block matching `css`, then `keys` (Enter and Tab make the empty block).
async function caretAfter(app: App, css: string, index: number, keys: string): Promise<void> {
  await app.execute((c: string, n: number) => document.querySelectorAll(c)[n]!.scrollIntoView({ block: 'center' }), css, index);
  await app.click((await app.findAll(css))[index]!);
  await app.keyboard('End');
  if (keys) await app.sendKeys(await app.find('.ProseMirror'), keys);
  await app.settle();
}

// A letter, waited for until its frame has ended, then Backspace to take it back (the popup closes).
async function letter(app: App, key: string): Promise<{ ms: number; popup: boolean }> {
  const before = await probe(app);
  const editable = await app.find('.ProseMirror');
  await app.sendKeys(editable, key);
  const after = await app.waitFor('the frame', async () => {
    const p = await probe(app);
    return p.times.length > before.times.length ? p : undefined;
  });
  await app.sendKeys(editable, '\uE003');
  await app.settle();
  return { ms: after.times.at(-1)!, popup: after.popups > before.popups };
}

function row(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${median(values).toFixed(1)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)]!.toFixed(1)} ms, max ${sorted.at(-1)!.toFixed(1)} ms`;
}

test('completion popup open, 120-page script', async () => {
  const script = generateScript(pages120);
  const app = await launchApp();
  try {
    await app.session.setTimeouts({ script: 300_000 });
    await showGeneratedScript(app, script);
    await app.execute(installProbe);
    const loadBefore = loadAverage();
    const middle = (css: string) => app.execute<number>((c: string) => Math.floor(document.querySelectorAll(c).length / 2), css);
    const dialogue = await middle('.ProseMirror > .dialogue');
    const action = await middle('.ProseMirror > .action');
    const figures = { cue: [] as number[], heading: [] as number[], quiet: [] as number[], action: [] as number[] };
    let missed = 0;
    // A new cue and a new heading after the middle speech, then turns of cue, heading and action.
    await caretAfter(app, '.ProseMirror > .dialogue', dialogue, '\uE007\uE004'); // Enter: action; Tab: character
    await caretAfter(app, '.ProseMirror > .dialogue', dialogue + 1, '\uE007\uE007'); // Enter: action; Enter: heading
    for (let round = 0; round < keystrokes; round++) {
      for (const [kind, css, index, key] of [
        ['cue', '.ProseMirror > .character:empty, .ProseMirror > .character:has(> br:only-child)', 0, 'm'],
        ['quiet', '.ProseMirror > .character:empty, .ProseMirror > .character:has(> br:only-child)', 0, 'q'],
        ['heading', '.ProseMirror > .scene-heading:empty, .ProseMirror > .scene-heading:has(> br:only-child)', 0, 'i'],
        ['action', '.ProseMirror > .action', action, 'm'],
      ] as const) {
        await caretAfter(app, css, index, '');
        const { ms, popup } = await letter(app, key);
        if ((kind === 'cue' || kind === 'heading') && !popup) missed++;
        figures[kind].push(ms);
      }
    }
    const ratio = (a: number[], b: number[]) => `${(median(a) / median(b)).toFixed(2)}x`;
    report(`Completion popup, ${script.content!.length}-block (120-page) script; load average ${loadBefore} before, ${loadAverage()} after`, [
      ['letter in an empty cue -> popup shown, frame end', row(figures.cue)],
      ['letter in an empty heading -> popup shown, frame end', row(figures.heading)],
      ['letter offering nothing in an empty cue, frame end', row(figures.quiet)],
      ['letter in an action (floor), frame end', row(figures.action)],
      ['  cue with popup / cue without', ratio(figures.cue, figures.quiet)],
      ['  cue / action', ratio(figures.cue, figures.action)],
      ['  heading / action', ratio(figures.heading, figures.action)],
      ['frames without the popup where one was due', String(missed)],
    ]);
  } finally {
    await app.close();
  }
});
