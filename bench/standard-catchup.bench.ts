// The Standard page view catching up with an edit: in the real app with the generated 120-page script, a character
// typed and an Enter pressed near the top (the Enter moves every line after it down), each timed from the key's
// event to the end of the frame that draws the host's new layout (sheets, page numbers, breaks, MORE/CONT'D).
// Each sample is split where the time goes: the key's handling and the request's text, the host (its parsing,
// layout and answer, with the transfer), reading the answer, building and dispatching the decorations, and the
// frame itself (style, layout, paint).
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';

const keystrokes = Number(process.env.BENCH_KEYS ?? 30);
const enters = Number(process.env.BENCH_ENTERS ?? 15);
const pages = Number(process.env.BENCH_PAGES ?? 120);
// The block typed in: near the top, so that the pages after it are all laid out again.
const target = '.ProseMirror > :nth-child(3)';

interface Sample {
  total: number;
  // Key event -> the end of the first frame after it (the edit itself painted, as the typing benchmark times it).
  edit: number;
  // Key event -> the request going out (the key's handling, the transaction, the request's text).
  request: number;
  // The request -> the answer's head (the transfer up, the host's parsing, layout and JSON).
  host: number;
  // The answer's head -> its JSON read in the page.
  read: number;
  // The plugin's share after the answer: building the decorations, then the dispatch that draws them.
  build: number;
  dispatch: number;
  // The dispatch's end -> the end of the frame that shows it.
  frame: number;
  up: number;
  down: number;
  // Layout requests sent from the key until the end of its frame.
  requests: number;
}

type Probe = { samples: Sample[]; payload: string };

// Installed in the page: wraps the host calls for `layout_view` to time them, and times each key until the
// frame that shows the layout drawn for it.
function installProbe(): void {
  const dom = document.querySelector<HTMLElement>('.ProseMirror')!;
  const probe: Probe = { samples: [], payload: '' };
  (window as unknown as { __catchUp: Probe }).__catchUp = probe;
  type Call = { start: number; head: number; read: number; up: number; down: number };
  let call: Call | null = null;
  let requests = 0;
  let key: { start: number; drawn: number; edit: number } | null = null;
  const fetchHost = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    if (!String(input).includes('/layout_view')) return fetchHost(input, init);
    const body = String(init?.body ?? '');
    probe.payload = body;
    requests++;
    const timed: Call = { start: performance.now(), head: 0, read: 0, up: body.length, down: 0 };
    call = timed;
    const response = await fetchHost(input, init);
    timed.head = performance.now();
    response.json = async () => {
      const text = await response.text();
      const value: unknown = JSON.parse(text);
      timed.down = text.length;
      timed.read = performance.now();
      return value;
    };
    return response;
  };
  window.addEventListener(
    'keydown',
    (event) => {
      const now = performance.now();
      const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
      const pressed = { start, drawn: Number(dom.dataset.layoutsDrawn), edit: 0 };
      key = pressed;
      call = null;
      requests = 0;
      setTimeout(() => requestAnimationFrame(() => setTimeout(() => (pressed.edit = performance.now() - start), 0)), 0);
    },
    true,
  );
  new MutationObserver(() => {
    // The first layout drawn after the key whose request went out after it.
    if (!key || !call || Number(dom.dataset.layoutsDrawn) <= key.drawn) return;
    const drawn = performance.now();
    const [, , build] = (dom.dataset.layoutTiming ?? '').split(' ').map(Number);
    const [k, c] = [key, call];
    key = null;
    requestAnimationFrame(() =>
      setTimeout(() => {
        const end = performance.now();
        probe.samples.push({
          total: end - k.start,
          edit: k.edit || end - k.start,
          request: c.start - k.start,
          host: c.head - c.start,
          read: c.read - c.head,
          build: build ?? 0,
          dispatch: drawn - c.read - (build ?? 0),
          frame: end - drawn,
          up: c.up,
          down: c.down,
          requests,
        });
      }, 0),
    );
  }).observe(dom, { attributes: true, attributeFilter: ['data-layouts-drawn'] });
}

async function openStandard(script: ReturnType<typeof generateScript>): Promise<App> {
  const app = await launchApp();
  await app.session.setTimeouts({ script: 300_000 });
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown) => {
    const s = (window as any).__reelquillTest.store.getState();
    s.updateScriptContent(doc);
    s.updateMetadata({ pageLayout: 'standard', paperSize: 'letter' });
  }, script);
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor(
    'the Standard pages',
    () =>
      app.execute(
        (n: number) =>
          (document.querySelectorAll('.ProseMirror > *').length >= n && Number(document.querySelector<HTMLElement>('.ProseMirror')!.dataset.layoutsDrawn) > 0) ||
          undefined,
        script.content!.length,
      ),
    120_000,
  );
  await app.evaluate(() => document.fonts.ready.then(() => new Promise((r) => setTimeout(r, 1000))));
  return app;
}

// One key, then its sample once the frame showing its layout has ended, and a pause so that keys do not overlap.
async function press(app: App, key: string): Promise<Sample> {
  const editable = await app.find('[contenteditable="true"]');
  const before = await app.execute<number>(() => (window as any).__catchUp.samples.length);
  await app.sendKeys(editable, key);
  return app.evaluate<Sample>(
    (count: number) =>
      new Promise((done) => {
        const poll = () => {
          const { samples } = (window as any).__catchUp as Probe;
          if (samples.length > count) setTimeout(() => done(samples[count]!), 150);
          else setTimeout(poll, 5);
        };
        poll();
      }),
    before,
  );
}

const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)]!;

function rows(name: string, samples: Sample[]): Array<[string, string]> {
  const totals = samples.map((s) => s.total);
  const behind = samples.map((s) => s.total - s.edit);
  const part = (key: keyof Sample) => median(samples.map((s) => s[key])).toFixed(1);
  return [
    [`${name}: key -> frame with the new layout`, `median ${median(totals).toFixed(1)} ms, p95 ${p95(totals).toFixed(1)} ms, over 100 ms: ${totals.filter((t) => t > 100).length}/${totals.length}`],
    [`  the edit's own frame; the layout's frame after it`, `median ${part('edit')} ms; median ${median(behind).toFixed(1)} ms, p95 ${p95(behind).toFixed(1)} ms`],
    [`  layout requests per key`, `at most ${Math.max(...samples.map((s) => s.requests))}`],
    [
      `  medians of its parts`,
      `key + request text ${part('request')}, host ${part('host')}, answer read ${part('read')}, decorations ${part('build')}, dispatch ${part('dispatch')}, frame ${part('frame')} ms`,
    ],
  ];
}

test(`the Standard page view catching up with an edit near the top of ${pages} pages`, async () => {
  const script = generateScript({ ...pages120, blocks: pages120.blocks * (pages / 120), words: pages120.words * (pages / 120) });
  const loadBefore = loadAverage();
  const app = await openStandard(script);
  try {
    await app.execute(installProbe);
    const pageCount = await app.execute<number>(() => Number(document.querySelector<HTMLElement>('.ProseMirror')!.dataset.pages));
    await app.click(await app.find(target));
    const keys: Sample[] = [];
    for (let i = 0; i < keystrokes; i++) keys.push(await press(app, 'x'));
    await app.click(await app.find(target));
    const splits: Sample[] = [];
    for (let i = 0; i < enters; i++) splits.push(await press(app, '\uE007'));
    // The same request with nothing else going on: the host's round trip alone.
    const idle = await app.evaluate<number[]>(async () => {
      const { payload } = (window as any).__catchUp as Probe;
      const times: number[] = [];
      for (let i = 0; i < 15; i++) {
        const start = performance.now();
        await (await fetch('reelquill://app/__ipc/layout_view', { method: 'POST', body: payload, headers: { 'Content-Type': 'text/plain; charset=utf-8' } })).text();
        times.push(performance.now() - start);
      }
      return times;
    });
    const last = splits[splits.length - 1]!;
    report(
      `Standard page view catching up with an edit in block 3 of a ${script.content!.length}-block script (${pageCount} Standard pages); ` +
        `load average ${loadBefore} before, ${loadAverage()} after`,
      [
        ...rows('character', keys),
        ...rows('Enter', splits),
        ['request / answer', `${(last.up / 1024).toFixed(0)} / ${(last.down / 1024).toFixed(0)} KiB`],
        ['layout_view round trip, page idle', `median ${median(idle).toFixed(1)} ms, p95 ${p95(idle).toFixed(1)} ms`],
      ],
    );
  } finally {
    await app.close();
  }
});
