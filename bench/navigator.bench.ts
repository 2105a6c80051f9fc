// The scene navigator on the 120-page script (bench/scriptGenerator.ts): the cost of rebuilding its list after
// an edit, and the time until the host's pages and eighths for an edit are drawn.
//
// Keys go into the editor from inside the page (a transaction per key, as typing makes), each timed from the
// dispatch to the end of the next frame: in a heading (the key changes a row of the list) and in an action
// (the list stays as it is), with the navigator open and closed, in alternating rounds so a change in the
// machine's load reaches both. Then single keys, each left alone until the host's answer for it is drawn
// (the request goes out as soon as the script changes, one at a time, and the host computes the scene model off its main thread).
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';
import { showGeneratedScript } from './showScript';

const rounds = Number(process.env.BENCH_ROUNDS ?? 4);
const keysPerRound = Number(process.env.BENCH_KEYS ?? 20);
const edits = Number(process.env.BENCH_EDITS ?? 10);

type Sample = { sync: number; frame: number };

// `count` keys typed at the end of the index-th block matching `css`: each dispatch's own time (the editor's
// update and every listener on it, the navigator's included) and the time to the end of the next frame.
function typeKeys(css: string, index: number, count: number): Promise<Sample[]> {
  const block = document.querySelectorAll(css)[index] as HTMLElement;
  const editor = (document.querySelector('.ProseMirror') as HTMLElement & { editor: any }).editor;
  const view = editor.view;
  block.scrollIntoView({ block: 'center' });
  const end = view.posAtDOM(block, block.childNodes.length);
  const frameEnd = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  const samples: Sample[] = [];
  return (async () => {
    await frameEnd();
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      view.dispatch(view.state.tr.insertText('x', end + i));
      const sync = performance.now() - start;
      await frameEnd();
      samples.push({ sync, frame: performance.now() - start });
    }
    return samples;
  })();
}

// One key, then the time until the navigator has drawn the host's next answer (it counts them on the panel).
function keyUntilDrawn(css: string, index: number): Promise<number> {
  const block = document.querySelectorAll(css)[index] as HTMLElement;
  const view = (document.querySelector('.ProseMirror') as HTMLElement & { editor: any }).editor.view;
  const panel = document.querySelector('.scene-navigator')!;
  const drawn = panel.getAttribute('data-models-drawn');
  return new Promise((done) => {
    let start = 0;
    const observer = new MutationObserver(() => {
      if (panel.getAttribute('data-models-drawn') === drawn) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
    });
    observer.observe(panel, { attributes: true, attributeFilter: ['data-models-drawn'] });
    start = performance.now();
    view.dispatch(view.state.tr.insertText('y', view.posAtDOM(block, block.childNodes.length)));
  });
}

const setNavigator = async (app: App, open: boolean) => {
  await app.execute((value: boolean) => (window as any).__reelquillTest.store.getState().setGlobalSettings({ sceneNavigatorOpen: value }), open);
  await app.waitFor('the panel', () => app.execute((o: boolean) => (document.querySelector('.scene-navigator') !== null) === o, open));
};

function row(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${median(values).toFixed(1)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)]!.toFixed(1)} ms`;
}

test('navigator rebuild after an edit, 120-page script', async () => {
  const script = generateScript(pages120);
  const app = await launchApp();
  try {
    await app.session.setTimeouts({ script: 300_000 });
    await showGeneratedScript(app, script);

    // The host's answer for the whole script, asked with the navigator's payload.
    const hostTimes = await app.evaluate<number[]>(async () => {
      const t = (window as any).__reelquillTest;
      const data = t.store.getState().projectData;
      const payload = JSON.stringify({ document: data.scriptContent, characters: [], locations: [], props: [] });
      const times: number[] = [];
      for (let i = 0; i < 5; i++) {
        const start = performance.now();
        await t.host.sceneModel(payload);
        times.push(performance.now() - start);
      }
      return times;
    });

    const loadBefore = loadAverage();
    await setNavigator(app, true);
    const scenes = await app.execute<number>(() => document.querySelectorAll('.scene-row').length);
    const heading = Math.floor(scenes / 2);
    const action = Math.floor((await app.execute<number>(() => document.querySelectorAll('.ProseMirror > .action').length)) / 2);
    const take = () => ({ sync: [] as number[], frame: [] as number[] });
    const figures = { headingOpen: take(), headingClosed: take(), actionOpen: take(), actionClosed: take() };
    const add = (into: { sync: number[]; frame: number[] }, samples: Sample[]) => {
      for (const s of samples) {
        into.sync.push(s.sync);
        into.frame.push(s.frame);
      }
    };
    for (let round = 0; round < rounds; round++) {
      for (const open of round % 2 ? [false, true] : [true, false]) {
        await setNavigator(app, open);
        await app.evaluate(() => new Promise((r) => setTimeout(r, 500)));
        add(open ? figures.headingOpen : figures.headingClosed,
          await app.evaluate<Sample[]>(typeKeys, '.ProseMirror > .scene-heading', heading, keysPerRound));
        add(open ? figures.actionOpen : figures.actionClosed,
          await app.evaluate<Sample[]>(typeKeys, '.ProseMirror > .action', action, keysPerRound));
      }
    }

    await setNavigator(app, true);
    const draws: number[] = [];
    for (let i = 0; i < edits; i++) {
      await app.evaluate(() => new Promise((r) => setTimeout(r, 400)));
      draws.push(await app.evaluate<number>(keyUntilDrawn, '.ProseMirror > .action', action));
    }

    const ratio = (a: number[], b: number[]) => `${(median(a) / median(b)).toFixed(2)}x`;
    const pair = (name: string, open: { sync: number[]; frame: number[] }, closed: { sync: number[]; frame: number[] }): Array<[string, string]> => [
      [`${name}: dispatch, navigator open`, row(open.sync)],
      [`${name}: dispatch, navigator closed`, row(closed.sync)],
      [`${name}: to the end of the next frame, open`, row(open.frame)],
      [`${name}: to the end of the next frame, closed`, row(closed.frame)],
      [`${name}: open / closed (frame)`, ratio(open.frame, closed.frame)],
    ];
    report(`Scene navigator, ${script.content!.length}-block (120-page) script, ${scenes} scenes; load average ${loadBefore} before, ${loadAverage()} after`, [
      ['host scene_model round trip (whole script)', row(hostTimes)],
      ...pair('key in a heading (its row redrawn)', figures.headingOpen, figures.headingClosed),
      ...pair('key in an action', figures.actionOpen, figures.actionClosed),
      ['key -> host pages and eighths drawn', row(draws)],
    ]);
  } finally {
    await app.close();
  }
});
