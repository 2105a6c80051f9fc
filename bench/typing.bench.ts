// A keystroke and an Enter in the middle of a long script, key to the end of the next frame, in the real app
// beside its floor: a plain contenteditable page holding the same markup under the same style sheets and fonts
// (the editor's DOM copied out of the app, with no editor behind it). The windows are open side by side and take
// turns key for key (A B A B), so a change in the machine's load reaches all alike.
import { test } from 'vitest';
import type { App } from '../tests/e2e/harness/app';
import { openFloor } from './floorPage';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';
import { launchWithScript } from './showScript';

const keystrokes = Number(process.env.BENCH_KEYS ?? 60);
const enters = Number(process.env.BENCH_ENTERS ?? 20);
// BENCH_LAYOUT=standard types with the Standard page view on (laid out by the host) instead of the Classic pages.
const layout = process.env.BENCH_LAYOUT === 'standard' ? 'standard' : 'classic';
// BENCH_PAGES=480 types in a script four times as long.
const pages = Number(process.env.BENCH_PAGES ?? 120);

// Installed in every page: from the key's event to the end of the first frame drawn after it was handled. The
// animation-frame callback is asked for first thing in the key's event, before the page's own handling, so the task
// it queues is the first one after that frame is rendered: a task another part of the page queued from the same
// frame (the Standard view sends its layout request that way) runs after it. Such tasks still hold the page before
// the next key, so a second sample runs until the first task queued after the key's handling has run and a frame
// and a task after it: to the page settled.
function installProbe(): void {
  const frames: number[] = [];
  const settled: number[] = [];
  Object.assign(window, { __keyTimes: frames, __settleTimes: settled });
  window.addEventListener(
    'keydown',
    (event) => {
      const now = performance.now();
      // The event's own time when the engine gives one on the page's clock, else the first moment the page saw it.
      const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
      requestAnimationFrame(() => setTimeout(() => frames.push(performance.now() - start), 0));
      setTimeout(() => requestAnimationFrame(() => setTimeout(() => settled.push(performance.now() - start), 0)), 0);
    },
    true,
  );
}

async function placeCaret(app: App, target: string): Promise<void> {
  await app.execute((css: string) => document.querySelector(css)!.scrollIntoView({ block: 'center' }), target);
  await app.click(await app.find(target));
}

type Sample = { frame: number; settled: number };

// One key in `app`, then wait until both its samples are in.
async function press(app: App, key: string): Promise<Sample> {
  const editable = await app.find('[contenteditable="true"]');
  const before = await app.execute<number>(() => (window as unknown as { __settleTimes: number[] }).__settleTimes.length);
  await app.sendKeys(editable, key);
  return app.evaluate<Sample>(
    (count: number) =>
      new Promise((done) => {
        const poll = () => {
          const { __keyTimes: frames, __settleTimes: settled } = window as unknown as { __keyTimes: number[]; __settleTimes: number[] };
          if (settled.length > count && frames.length > count) setTimeout(() => done({ frame: frames[count]!, settled: settled[count]! }), 30);
          else setTimeout(poll, 5);
        };
        poll();
      }),
    before,
  );
}

// BENCH_BASELINE=<binary> adds another build of the app (a copy named `reelquill`) to the turns, to compare two builds.
const baseline = process.env.BENCH_BASELINE;

async function openApp(script: ReturnType<typeof generateScript>, binary?: string): Promise<App> {
  const app = await launchWithScript(script, layout, binary);
  await app.clickOn('.sidebar-item[data-view="script"]');
  const blocks = script.content!.length;
  await app.waitFor('the long script', () => app.execute((n: number) => document.querySelectorAll('.ProseMirror > *').length >= n || undefined, blocks), 120_000);
  if (layout === 'standard') {
    await app.waitFor('the Standard pages', () => app.execute(() => Number((document.querySelector('.ProseMirror') as HTMLElement).dataset.layoutsDrawn) > 0 || undefined), 120_000);
  }
  await app.evaluate(() => new Promise((r) => setTimeout(r, 1000)));
  return app;
}

function row(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${median(values).toFixed(1)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)]!.toFixed(1)} ms, over 100 ms: ${values.filter((v) => v > 100).length}/${values.length}`;
}

test(`typing in a ${pages}-page script, ${layout} pages, beside the floor`, async () => {
  const script = generateScript({ ...pages120, blocks: pages120.blocks * (pages / 120), words: pages120.words * (pages / 120) });
  const middle = Math.floor(script.content!.length / 2);
  const loadBefore = loadAverage();
  const apps: App[] = [];
  try {
    const target = `.ProseMirror > :nth-child(${middle})`;
    const side = (name: string, app: App, css: string) => ({ name, app, target: css, keys: [] as Sample[], enters: [] as Sample[] });
    const sides = [side('ReelQuill', await openApp(script), target)];
    apps.push(sides[0]!.app);
    if (baseline) {
      sides.push(side('baseline', await openApp(script, baseline), target));
      apps.push(sides[1]!.app);
    }
    const floor = side('floor', await openFloor(sides[0]!.app), `[contenteditable="true"] > :nth-child(${middle})`);
    apps.push(floor.app);
    sides.push(floor);
    for (const { app, target } of sides) {
      await app.execute(installProbe);
      await placeCaret(app, target);
    }
    for (let i = 0; i < keystrokes; i++) for (const side of sides) side.keys.push(await press(side.app, 'x'));
    for (const side of sides) await placeCaret(side.app, side.target);
    for (let i = 0; i < enters; i++) for (const side of sides) side.enters.push(await press(side.app, '\uE007'));
    const frames = (samples: Sample[]) => samples.map((sample) => sample.frame);
    const settled = (samples: Sample[]) => samples.map((sample) => sample.settled);
    const ratio = (a: number[], b: number[]) => `${(median(a) / median(b)).toFixed(2)}x`;
    const rows: Array<[string, string]> = [];
    for (const kind of ['keys', 'enters'] as const) {
      const label = kind === 'keys' ? 'keystroke' : 'Enter';
      for (const side of sides) {
        rows.push([`${side.name} ${label}`, row(frames(side[kind]))]);
        rows.push([`  to the page settled`, row(settled(side[kind]))]);
      }
      for (const side of sides.slice(0, -1)) {
        rows.push([`${side.name} ${label} ratio (target <= 1.2 at 120 pages, 1.3 at 480)`, ratio(frames(side[kind]), frames(floor[kind]))]);
        rows.push([`  to the page settled`, ratio(settled(side[kind]), settled(floor[kind]))]);
      }
    }
    report(
      `Key to the end of the next frame, middle of a ${script.content!.length}-block (${pages}-page) script, ${layout} pages; ` +
        `load average ${loadBefore} before, ${loadAverage()} after`,
      rows,
    );
  } finally {
    await Promise.all(apps.map((app) => app.close()));
  }
});
