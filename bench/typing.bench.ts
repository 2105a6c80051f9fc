// A keystroke and an Enter in the middle of a long script, key to the end of the next frame, in the real app
// beside its floor: a plain contenteditable page holding the same markup under the same style sheets and fonts
// (the editor's DOM copied out of the app, with no editor behind it). The two windows are open side by side and
// take turns key for key (A B A B), so a change in the machine's load reaches both alike.
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { openFloor } from './floorPage';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';

const keystrokes = Number(process.env.BENCH_KEYS ?? 60);
const enters = Number(process.env.BENCH_ENTERS ?? 20);
// BENCH_LAYOUT=standard types with the Standard page view on (laid out by the host) instead of the Classic pages.
const layout = process.env.BENCH_LAYOUT === 'standard' ? 'standard' : 'classic';
// BENCH_PAGES=480 types in a script four times as long.
const pages = Number(process.env.BENCH_PAGES ?? 120);

// Installed in both pages: from the key's event to the end of the first frame drawn after it was handled (a task
// queued from that frame's animation-frame callback runs once the frame is rendered).
function installProbe(): void {
  const samples: number[] = [];
  (window as unknown as { __keyTimes: number[] }).__keyTimes = samples;
  window.addEventListener(
    'keydown',
    (event) => {
      const now = performance.now();
      // The event's own time when the engine gives one on the page's clock, else the first moment the page saw it.
      const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
      setTimeout(() => requestAnimationFrame(() => setTimeout(() => samples.push(performance.now() - start), 0)), 0);
    },
    true,
  );
}

async function placeCaret(app: App, target: string): Promise<void> {
  await app.execute((css: string) => document.querySelector(css)!.scrollIntoView({ block: 'center' }), target);
  await app.click(await app.find(target));
}

// One key in `app`, then wait until its sample is in.
async function press(app: App, key: string): Promise<number> {
  const editable = await app.find('[contenteditable="true"]');
  const before = await app.execute<number>(() => (window as unknown as { __keyTimes: number[] }).__keyTimes.length);
  await app.sendKeys(editable, key);
  return app.evaluate<number>(
    (count: number) =>
      new Promise((done) => {
        const poll = () => {
          const samples = (window as unknown as { __keyTimes: number[] }).__keyTimes;
          if (samples.length > count) setTimeout(() => done(samples[count]!), 30);
          else setTimeout(poll, 5);
        };
        poll();
      }),
    before,
  );
}

async function openApp(script: ReturnType<typeof generateScript>): Promise<App> {
  const app = await launchApp();
  await app.session.setTimeouts({ script: 300_000 });
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown, pageLayout: string) => {
    const s = (window as unknown as { __reelquillTest: { store: { getState(): any } } }).__reelquillTest.store.getState();
    s.updateScriptContent(doc);
    if (pageLayout === 'standard') s.updateMetadata({ pageLayout });
  }, script, layout);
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
  const app = await openApp(script);
  let floor: App | undefined;
  try {
    floor = await openFloor(app);
    const sides = [
      { app, target: `.ProseMirror > :nth-child(${middle})`, keys: [] as number[], enters: [] as number[] },
      { app: floor, target: `[contenteditable="true"] > :nth-child(${middle})`, keys: [] as number[], enters: [] as number[] },
    ];
    for (const side of sides) {
      await side.app.execute(installProbe);
      await placeCaret(side.app, side.target);
    }
    for (let i = 0; i < keystrokes; i++) for (const side of sides) side.keys.push(await press(side.app, 'x'));
    for (const side of sides) await placeCaret(side.app, side.target);
    for (let i = 0; i < enters; i++) for (const side of sides) side.enters.push(await press(side.app, '\uE007'));
    const [ours, bare] = sides as [(typeof sides)[0], (typeof sides)[0]];
    const ratio = (a: number[], b: number[]) => `${(median(a) / median(b)).toFixed(2)}x`;
    report(
      `Key to the end of the next frame, middle of a ${script.content!.length}-block (${pages}-page) script, ${layout} pages; ` +
        `load average ${loadBefore} before, ${loadAverage()} after`,
      [
        ['ReelQuill keystroke', row(ours.keys)],
        ['floor keystroke', row(bare.keys)],
        ['keystroke ratio (target <= 1.2 at 120 pages, 1.3 at 480)', ratio(ours.keys, bare.keys)],
        ['ReelQuill Enter', row(ours.enters)],
        ['floor Enter', row(bare.enters)],
        ['Enter ratio (target <= 1.2 at 120 pages, 1.3 at 480)', ratio(ours.enters, bare.enters)],
      ],
    );
  } finally {
    await Promise.all([app.close(), floor?.close()]);
  }
});
