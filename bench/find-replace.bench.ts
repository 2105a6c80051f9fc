// Find and replace on the 120-page script in the real app: a new query searched in the whole script and drawn
// (find-all), Replace All and its undo, and a keystroke in the script with the bar open (its count and highlights
// following the edit), each timed in the page from the input to the end of the next frame drawn, beside a keystroke
// in the same script with the bar closed, timed the same way.
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';
import { showGeneratedScript } from './showScript';

const runs = Number(process.env.BENCH_RUNS ?? 7);

type Timing = { handled: number; frame: number };

// Runs `what` (by name, inside the page) and times it: until it returned, and until the end of the next frame.
function timeInPage(app: App, what: string, arg: string): Promise<Timing> {
  return app.evaluate<Timing>(
    (name: string, value: string) =>
      new Promise((done) => {
        const editor = (document.querySelector('.ProseMirror') as unknown as { editor: any }).editor;
        const setField = (css: string, text: string) => {
          const field = document.querySelector(css) as HTMLInputElement;
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, text);
          field.dispatchEvent(new Event('input', { bubbles: true }));
        };
        const actions: Record<string, () => void> = {
          query: () => setField('.find-field[aria-label="Find"]', value),
          replaceAll: () => (document.querySelector('.find-row + .find-row .find-text-button:last-child') as HTMLButtonElement).click(),
          undo: () => editor.commands.undo(),
          type: () => editor.commands.insertContent(value),
          // At the end of the top-level block of that index.
          caret: () => {
            let end = 0;
            for (let i = 0; i <= Number(value); i++) end += editor.state.doc.child(i).nodeSize;
            editor.commands.setTextSelection(end - 1);
          },
        };
        const start = performance.now();
        actions[name]!();
        const handled = performance.now() - start;
        requestAnimationFrame(() => setTimeout(() => done({ handled, frame: performance.now() - start }), 0));
      }),
    what,
    arg,
  );
}

function row(values: Timing[]): string {
  return `${median(values.map((v) => v.frame)).toFixed(1)} ms to the frame (handled in ${median(values.map((v) => v.handled)).toFixed(1)} ms)`;
}

test('find and replace in the 120-page script', async () => {
  const script = generateScript(pages120);
  const loadBefore = loadAverage();
  const app = await launchApp();
  try {
    await app.session.setTimeouts({ script: 300_000 });
    await showGeneratedScript(app, script);
    await app.evaluate(() => new Promise((r) => setTimeout(r, 1000)));
    const middle = Math.floor(script.content!.length / 2);
    await app.execute((n: number) => document.querySelector(`.ProseMirror > :nth-child(${n})`)!.scrollIntoView({ block: 'center' }), middle);
    await app.click(await app.find(`.ProseMirror > :nth-child(${middle})`));

    const typing: Timing[] = [];
    for (let i = 0; i < runs * 3; i++) typing.push(await timeInPage(app, 'type', 'x'));

    await app.keyboard('ctrl+h');
    await app.waitFor('the find bar', () => app.execute(() => document.querySelector('.find-row + .find-row') !== null || undefined));
    const queries: Record<string, Timing[]> = { door: [], the: [], zqx: [] };
    const counts: Record<string, string> = {};
    for (let i = 0; i < runs; i++)
      for (const query of Object.keys(queries)) {
        await timeInPage(app, 'query', '');
        queries[query]!.push(await timeInPage(app, 'query', query));
        counts[query] = await app.execute<string>(() => document.querySelector('.find-count')!.textContent ?? '');
      }

    // Typing with the bar open: each key of "door " or "the " in turn, so every fifth or fourth one adds a match,
    // which the count and the highlights must show in the frame that follows the key. At the end of a block, so the
    // text after the caret makes no match of its own.
    const openTyping: Record<string, Timing[]> = { door: [], the: [] };
    const openCounts: Record<string, string> = {};
    for (const query of Object.keys(openTyping)) {
      await timeInPage(app, 'query', query);
      await timeInPage(app, 'caret', String(middle - 1));
      const total = () => app.execute<number>(() => Number(/of (\d+)/.exec(document.querySelector('.find-count')!.textContent ?? '')?.[1] ?? 0));
      const shown = () => app.execute<number>(() => document.querySelectorAll('.ProseMirror .find-match').length);
      const before = await total();
      const word = `${query} `;
      const keys = runs * 3 * word.length;
      for (let i = 0; i < keys; i++) {
        openTyping[query]!.push(await timeInPage(app, 'type', word[i % word.length]!));
        const expected = before + Math.floor((i + 2) / word.length);
        if ((await total()) !== expected) throw new Error(`the count shows ${await total()} after key ${i} of "${query}", not ${expected}`);
      }
      if ((await shown()) < before + keys / word.length) throw new Error(`the highlights of "${query}" did not follow the typing`);
      openCounts[query] = `${before} to ${await total()} matches`;
    }

    const replaced: Timing[] = [];
    const undone: Timing[] = [];
    await timeInPage(app, 'query', 'door');
    await app.execute(() => {
      const field = document.querySelector('.find-field[aria-label="Replace with"]') as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, 'gate');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    for (let i = 0; i < runs; i++) {
      replaced.push(await timeInPage(app, 'replaceAll', ''));
      undone.push(await timeInPage(app, 'undo', ''));
    }

    const ratio = (a: Timing[]) => `${(median(a.map((v) => v.frame)) / median(typing.map((v) => v.frame))).toFixed(1)}x a keystroke`;
    report(`Find and replace, ${script.content!.length}-block (120-page) script, Classic pages; load average ${loadBefore} before, ${loadAverage()} after`, [
      ['keystroke, bar closed (reference)', row(typing)],
      ...Object.entries(queries).map(([query, timings]): [string, string] => [`find all "${query}" (${counts[query]})`, `${row(timings)}, ${ratio(timings)}`]),
      [`replace all "door" (${counts.door})`, `${row(replaced)}, ${ratio(replaced)}`],
      ['undo of the replace all', `${row(undone)}, ${ratio(undone)}`],
      ...Object.entries(openTyping).map(([query, timings]): [string, string] => [`keystroke, bar open on "${query}" (${openCounts[query]})`, `${row(timings)}, ${ratio(timings)}`]),
    ]);
  } finally {
    await app.close();
  }
});
