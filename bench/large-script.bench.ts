// Opening very large projects in the real app: a 50,000-block script, a script whose one action block is a
// single 5 MB run of text, and a project holding one large string, each timed in the page from the open
// command to the first frame of the Script view with its text, with the longest stretch the page did not
// answer (the largest gap of a 50 ms interval timer) and the time a key takes to show in the editor after; also the
// time until a long script's last slice is in the editor and paged.
// BENCH_RUNS sets the runs of each (default 3; medians), BENCH_STRING_MB the large string's size (default 100),
// BENCH_CASES a comma-separated choice of blocks, run and string, BENCH_LAYOUT=standard the Standard page view.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { launchApp, type App } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { generateScript } from './scriptGenerator';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const stringMb = Number(process.env.BENCH_STRING_MB ?? 100);

const layout = process.env.BENCH_LAYOUT === 'standard' ? { pageLayout: 'standard' } : {};

function project(scriptContent: unknown, extra: Record<string, unknown> = {}): string {
  return JSON.stringify({ version: 2, metadata: { title: 'Large', ...layout }, scriptContent, ...extra });
}

// Sentences of the generator's words, without a line break: the run the editor has to hold as it is.
function longRun(chars: number): string {
  const words = 'the rain light door window street coffee table phone city night car hand face voice'.split(' ');
  const parts: string[] = [];
  let length = 0;
  for (let i = 0; length < chars; i++) {
    const sentence = `${words[i % 15]} ${words[(i * 7) % 15]} ${words[(i * 11) % 15]} again and again, ${i}. `;
    parts.push(sentence.charAt(0).toUpperCase() + sentence.slice(1));
    length += sentence.length;
  }
  return parts.join('').slice(0, chars);
}

type Timing = { open: number; shown: number; complete: number; longestGap: number; key: number; blocks: number };

// Opens `path` through the project commands, shows the Script view and waits for its first block's text in a painted frame.
// Started in the page and polled, so that a page busy for longer than one WebDriver call may take is still measured.
async function openAndShow(app: App, path: string): Promise<Timing> {
  await app.execute((file: string) => {
    const w = window as any;
    w.__benchResult = undefined;
    void (async () => {
      const { store, commands } = (window as any).__reelquillTest;
      let longestGap = 0;
      let last = performance.now();
      const ticker = setInterval(() => {
        const now = performance.now();
        longestGap = Math.max(longestGap, now - last - 50);
        last = now;
      }, 50);
      const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const start = performance.now();
      await commands.openProject(file);
      const open = performance.now() - start;
      store.getState().setCurrentView('script');
      for (;;) {
        await frame();
        const first = document.querySelector('.script-editor .ProseMirror > *');
        if (first && (first.textContent ?? '').length > 0) break;
        if (performance.now() - start > 280_000) throw new Error('the script never showed');
      }
      const shown = performance.now() - start;
      // A long script comes into the editor in slices after its first: complete when the last is in and paged.
      while (document.querySelector('.script-editor[data-loading]')) await frame();
      await frame();
      const complete = performance.now() - start;
      clearInterval(ticker);
      const editor = document.querySelector('.script-editor .ProseMirror') as HTMLElement;
      const blocks = editor.childElementCount;
      editor.focus();
      const keyStart = performance.now();
      document.execCommand('insertText', false, 'x');
      await frame();
      const key = performance.now() - keyStart;
      store.getState().setIsDirty(false);
      store.getState().setCurrentView('dashboard');
      await frame();
      return { open, shown, complete, longestGap, key, blocks };
    })().then((value) => (w.__benchResult = { value }), (error) => (w.__benchResult = { error: String(error) }));
  }, path);
  for (;;) {
    await new Promise((r) => setTimeout(r, 1000));
    const result = await app.execute<{ value?: Timing; error?: string } | undefined>(() => (window as any).__benchResult)
      .catch(() => undefined);
    if (result?.error) throw new Error(result.error);
    if (result?.value) return result.value;
  }
}

test('opening very large projects', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'reelquill-large-bench-'));
  const only = process.env.BENCH_CASES?.split(',');
  const all: Array<{ name: string; key: string; path: string }> = [
    { name: '50,000 blocks', key: 'blocks', path: join(folder, 'blocks.reelquill') },
    { name: 'one 5 MB run', key: 'run', path: join(folder, 'run.reelquill') },
    { name: `a ${stringMb} MB string in a record`, key: 'string', path: join(folder, 'string.reelquill') },
  ];
  const cases = all.filter((c) => !only || only.includes(c.key));
  writeFileSync(all[0]!.path, project(generateScript({ blocks: 50_000, words: 416_000, seed: 1 })));
  writeFileSync(all[1]!.path, project({
    type: 'doc',
    content: [
      { type: 'sceneHeading', content: [{ type: 'text', text: 'INT. ARCHIVE - NIGHT' }] },
      { type: 'action', content: [{ type: 'text', text: longRun(5 * 1024 * 1024) }] },
      { type: 'paragraph' },
    ],
  }));
  writeFileSync(all[2]!.path, project(generateScript(), {
    characters: [{ id: 'c1', name: 'ANNA', description: 'x'.repeat(stringMb * 1024 * 1024) }],
  }));

  const app = await launchApp();
  await app.session.setTimeouts({ script: 600_000 });
  try {
    const loadBefore = loadAverage();
    const results = new Map<string, Timing[]>(cases.map((c) => [c.name, []]));
    for (let i = 0; i < runs; i++) {
      for (const c of cases) results.get(c.name)!.push(await openAndShow(app, c.path));
    }
    for (const c of cases) {
      const list = results.get(c.name)!;
      const m = (pick: (t: Timing) => number) => `${median(list.map(pick)).toFixed(0)} ms`;
      report(`Opening ${c.name} (median of ${runs}; ${list[0]!.blocks} blocks in the editor)`, [
        ['open command (read, unpack, IPC, parse, store)', m((t) => t.open)],
        ['to the Script view with its text painted', m((t) => t.shown)],
        ['to every block in the editor, paged', m((t) => t.complete)],
        ['longest stretch without an answer', m((t) => t.longestGap)],
        ['a key typed after, to the next frame', m((t) => t.key)],
      ]);
    }
    console.log(`load average before / after: ${loadBefore} / ${loadAverage()}`);
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
