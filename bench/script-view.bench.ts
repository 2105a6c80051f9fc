// The Script view opened on a long script, from the click on its sidebar entry (the dashboard showing) to the first
// frame with the script's text and to the frame whose pages are all laid out, beside the floor: the engine building
// the same markup (the app's script view as laid out, every style sheet and font copied out of it, `floorPage.ts`)
// as a plain contenteditable, from setting it into the element to the end of the first frame after. App and floor
// take turns (A B A B) in one sitting, so a change in the machine's load reaches both alike.
import { test } from 'vitest';
import type { App } from '../tests/e2e/harness/app';
import { openFloor } from './floorPage';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';
import { launchWithScript } from './showScript';

const rounds = Number(process.env.BENCH_ROUNDS ?? 7);
// BENCH_LAYOUT=standard opens the Standard page view (laid out by the host) instead of the Classic pages.
const layout = process.env.BENCH_LAYOUT === 'standard' ? 'standard' : 'classic';
// BENCH_PAGES=480 opens a script four times as long.
const pages = Number(process.env.BENCH_PAGES ?? 120);

interface OpenSample {
  // From the click's event to the end of the first frame showing script text, and of the frame with every page laid out.
  text: number;
  paged: number;
  // The longest frame from the text's frame to the laid-out one (end of frame to end of frame), and before the text.
  longestAfterText: number;
  longestBeforeText: number;
  frames: number;
}

interface Probe {
  start: number;
  ends: number[];
  text: number;
  paged: number;
  pageCount: number;
}

// Installed in the app before each click: frame ends are the tasks queued from each frame's animation-frame callback
// (queued before any other such task of that frame, so what they see is what the frame drew). `expected` is the
// number of Standard pages once laid out (0 for the Classic pages, whose sheets carry `data-laid-out`).
function installProbe(standard: boolean, expected: number): void {
  const probe: Probe = { start: 0, ends: [], text: 0, paged: 0, pageCount: 0 };
  (window as unknown as { __open: Probe }).__open = probe;
  const laidOut = (): boolean => {
    const editor = document.querySelector('.script-editor');
    const dom = editor?.querySelector<HTMLElement>('.ProseMirror');
    if (!editor || !dom || editor.hasAttribute('data-loading')) return false;
    if (!standard) {
      const sheets = editor.querySelector<HTMLElement>('.page-sheets');
      probe.pageCount = Number(sheets?.dataset.laidOut ?? 0);
      return probe.pageCount > 0;
    }
    // The Standard pages: the host's answers drawn up to the settled page count (a part of the script has fewer pages).
    probe.pageCount = editor.querySelectorAll('.standard-sheet').length;
    return Number(dom.dataset.layoutsDrawn ?? 0) > 0 && (expected === 0 ? probe.pageCount > 1 : probe.pageCount === expected);
  };
  const frame = () =>
    requestAnimationFrame(() =>
      setTimeout(() => {
        const now = performance.now();
        probe.ends.push(now);
        if (!probe.text && (document.querySelector('.script-editor .ProseMirror')?.textContent?.length ?? 0) > 0) probe.text = now;
        if (probe.text && laidOut()) probe.paged = now;
        else frame();
      }, 0),
    );
  const target = document.querySelector('.sidebar-item[data-view="script"]')!;
  target.addEventListener(
    'click',
    (event) => {
      const now = performance.now();
      probe.start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
      frame();
    },
    { capture: true, once: true },
  );
}

async function showDashboard(app: App): Promise<void> {
  await app.clickOn('.sidebar-item[data-view="dashboard"]');
  await app.waitFor('the dashboard', () => app.execute(() => !document.querySelector('.script-view') || undefined), 30_000);
  await app.evaluate(() => new Promise((r) => setTimeout(r, 1000)));
}

async function openScriptView(app: App, expected: number): Promise<{ sample: OpenSample; pageCount: number }> {
  await showDashboard(app);
  await app.execute(installProbe, layout === 'standard', expected);
  await app.clickOn('.sidebar-item[data-view="script"]');
  const probe = await app.evaluate<Probe>(
    () =>
      new Promise((done) => {
        const poll = () => {
          const probe = (window as unknown as { __open: Probe }).__open;
          if (probe.paged) done(probe);
          else setTimeout(poll, 50);
        };
        poll();
      }),
  );
  const gaps = (from: number, to: number) => {
    let longest = 0;
    let last = probe.start;
    for (const end of probe.ends) {
      if (end > from && end <= to) longest = Math.max(longest, end - last);
      last = end;
    }
    return longest;
  };
  return {
    sample: {
      text: probe.text - probe.start,
      paged: probe.paged - probe.start,
      longestAfterText: gaps(probe.text, probe.paged),
      longestBeforeText: gaps(probe.start, probe.text),
      frames: probe.ends.length,
    },
    pageCount: probe.pageCount,
  };
}

// The floor's build: the markup set into the emptied body, to the end of the first frame after it.
async function buildFloor(floor: App): Promise<number> {
  return floor.evaluate<number>(
    () =>
      new Promise((done) => {
        const saved = window as unknown as { __markup?: string };
        saved.__markup ??= document.body.innerHTML;
        document.body.innerHTML = '';
        const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        void frame()
          .then(frame)
          .then(() => new Promise((r) => setTimeout(r, 500)))
          .then(() => {
            const start = performance.now();
            document.body.innerHTML = saved.__markup!;
            requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
          });
      }),
  );
}

const stats = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: median(values), p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]! };
};
const row = (values: number[]) => {
  const { median: m, p95 } = stats(values);
  return `median ${m.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms`;
};

// BENCH_BASELINE=<binary> adds another build of the app (a copy named `reelquill`) to the turns, to compare two builds.
const baseline = process.env.BENCH_BASELINE;

async function openProject(binary: string | undefined, script: ReturnType<typeof generateScript>): Promise<App> {
  return launchWithScript(script, layout, binary);
}

test(`opening the Script view on a ${pages}-page script, ${layout} pages, beside the floor's build`, async () => {
  const script = generateScript({ ...pages120, blocks: pages120.blocks * (pages / 120), words: pages120.words * (pages / 120) });
  const loadBefore = loadAverage();
  const apps: App[] = [];
  let floor: App | undefined;
  try {
    const sides = [{ name: 'ReelQuill', app: await openProject(undefined, script), samples: [] as OpenSample[], pageCount: 0 }];
    apps.push(sides[0]!.app);
    if (baseline) {
      sides.push({ name: 'baseline', app: await openProject(baseline, script), samples: [], pageCount: 0 });
      apps.push(sides[1]!.app);
    }
    // A first opening loads the editor's code and settles the page count; it is not counted.
    let expected = 0;
    for (const side of sides) {
      await openScriptView(side.app, 0);
      await side.app.evaluate(() => new Promise((r) => setTimeout(r, 3000)));
      if (layout === 'standard') expected = await side.app.execute<number>(() => document.querySelectorAll('.script-editor .standard-sheet').length);
    }
    floor = await openFloor(sides[0]!.app);
    await floor.session.setTimeouts({ script: 300_000 });
    const builds: number[] = [];
    for (let round = 0; round < rounds; round++) {
      for (const side of sides) {
        const opened = await openScriptView(side.app, expected);
        side.samples.push(opened.sample);
        side.pageCount = opened.pageCount;
      }
      builds.push(await buildFloor(floor));
    }
    const rows: Array<[string, string]> = [['floor: markup set to the end of its first frame', row(builds)]];
    for (const { name, samples } of sides) {
      const pick = (key: keyof OpenSample) => samples.map((sample) => sample[key]);
      const over50 = samples.filter((sample) => sample.longestAfterText > 50).length;
      rows.push(
        [`${name} (a) first frame with script text`, row(pick('text'))],
        [`${name} (b) frame with every page laid out`, row(pick('paged'))],
        [`${name} (b) / floor (target <= 1.5x)`, `${(median(pick('paged')) / median(builds)).toFixed(2)}x`],
        [`${name} (a) / floor`, `${(median(pick('text')) / median(builds)).toFixed(2)}x`],
        [`${name} longest frame from (a) to (b) (target <= 50 ms)`, `${row(pick('longestAfterText'))}, rounds over 50 ms: ${over50}/${rounds}`],
        [`${name} longest frame before (a)`, row(pick('longestBeforeText'))],
        [`${name} frames until (b)`, `median ${median(pick('frames'))}`],
      );
    }
    report(
      `Script view opened (click on its entry, the dashboard showing) on a ${script.content!.length}-block (${pages}-page, ` +
        `${sides[0]!.pageCount} ${layout} pages) script, ${rounds} rounds; load average ${loadBefore} before, ${loadAverage()} after`,
      rows,
    );
  } finally {
    await Promise.all([...apps.map((app) => app.close()), floor?.close()]);
  }
});
