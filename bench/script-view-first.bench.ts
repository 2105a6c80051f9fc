// The Script view's first opening in a freshly started app (the generated 120-page script in a new project, the
// dashboard showing, the app idle for 2.5 s after start-up as a user's first click would come): from the click on
// its entry to the end of the first frame with the script's text and to the first frame whose pages are all laid
// out. `script-view.bench.ts` times the openings after the first, when the editor's code has run and its font is in.
// BENCH_BASELINE=<binary> starts another build in turn with this one (A B A B); BENCH_ROUNDS sets the starts (4).
import { test } from 'vitest';
import { loadAverage, median, report } from './figures';
import { generateScript } from './scriptGenerator';
import { launchWithScript } from './showScript';

const rounds = Number(process.env.BENCH_ROUNDS ?? 4);
const baseline = process.env.BENCH_BASELINE;

type Opening = { text: number; paged: number };

// Watches the frames from the click on: the first with text in the editor, the first with the pages laid out.
function watchOpening(): void {
  const w = window as unknown as { __opening: Partial<Opening> & { click?: number } };
  w.__opening = {};
  const tick = () =>
    requestAnimationFrame(() =>
      setTimeout(() => {
        const now = performance.now() - w.__opening.click!;
        if (w.__opening.text === undefined && (document.querySelector('.ProseMirror > *')?.textContent ?? '').length > 0) w.__opening.text = now;
        if (w.__opening.paged === undefined && document.querySelector('.page-sheets[data-laid-out]')) w.__opening.paged = now;
        if (w.__opening.paged === undefined) tick();
      }, 0),
    );
  document.addEventListener('click', (event) => ((w.__opening.click = event.timeStamp), tick()), { capture: true, once: true });
}

test('the Script view opened for the first time', async () => {
  const script = generateScript();
  const sides = [{ name: 'ReelQuill', binary: undefined as string | undefined }, ...(baseline ? [{ name: `baseline ${baseline}`, binary: baseline }] : [])];
  const results = new Map<string, Opening[]>(sides.map((side) => [side.name, []]));
  const loadBefore = loadAverage();
  for (let round = 0; round < rounds; round++) {
    for (const side of sides) {
      const app = await launchWithScript(script, 'classic', side.binary);
      try {
        await app.evaluate(() => new Promise((resolve) => setTimeout(resolve, 2500)));
        await app.execute(watchOpening);
        await app.clickOn('.sidebar-item[data-view="script"]');
        await app.waitFor('the laid-out pages', () => app.execute(() => (window as any).__opening.paged !== undefined || undefined), 60_000);
        results.get(side.name)!.push(await app.execute<Opening>(() => (window as any).__opening));
      } finally {
        await app.close();
      }
    }
  }
  const rows: Array<[string, string]> = [];
  for (const [name, list] of results) {
    const figure = (pick: (o: Opening) => number) => `median ${median(list.map(pick)).toFixed(0)} ms (${list.map((o) => pick(o).toFixed(0)).join(', ')})`;
    rows.push([`${name} first frame with text`, figure((o) => o.text)], [`${name} every page laid out`, figure((o) => o.paged)]);
  }
  report(`Script view opened for the first time, ${script.content!.length}-block (120-page) script, ${rounds} starts; load average ${loadBefore} before, ${loadAverage()} after`, rows);
});
