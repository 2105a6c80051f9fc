// Web process memory with the generated 120-page script open in the Script view, beside the floor: the same
// view's markup, style sheets and fonts in a plain contenteditable page (floorPage.ts). Each round opens both
// windows (A B), waits for them to settle and reads the resident (RSS) and proportional (PSS) memory of each
// window's WebKitWebProcess from /proc/<pid>/smaps_rollup, and its private pages (USS: what it alone holds, which
// the other WebKit processes running on the machine do not change as they change PSS). The target is judged on USS:
// RSS also counts the shared libraries and fonts both processes map alike, and PSS moves with what else runs.
import { readFileSync } from 'node:fs';
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { openFloor } from './floorPage';
import { generateScript, pages120 } from './scriptGenerator';
import { showGeneratedScript } from './showScript';

const rounds = Number(process.env.BENCH_RUNS ?? 3);
const pages = Number(process.env.BENCH_PAGES ?? 120);
// BENCH_BASELINE=<binary> adds another build of the app (a copy named `reelquill`) to each round, to compare two builds.
const baseline = process.env.BENCH_BASELINE;

type Memory = { rss: number; pss: number; uss: number };

function webProcessMemory(app: App): Memory {
  const [pid, ...others] = app.webProcesses();
  if (!pid || others.length) throw new Error(`expected one web process, found ${others.length + (pid ? 1 : 0)}`);
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kB = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)![1]);
  return { rss: kB('Rss') / 1024, pss: kB('Pss') / 1024, uss: (kB('Private_Clean') + kB('Private_Dirty')) / 1024 };
}

// The median of a few readings a moment apart, once the page has had time to settle (collections, caches).
async function settledMemory(app: App): Promise<Memory> {
  await app.evaluate(() => new Promise((r) => setTimeout(r, 3000)));
  const readings: Memory[] = [];
  for (let i = 0; i < 5; i++) {
    readings.push(webProcessMemory(app));
    await new Promise((r) => setTimeout(r, 300));
  }
  const of = (key: keyof Memory) => median(readings.map((m) => m[key]));
  return { rss: of('rss'), pss: of('pss'), uss: of('uss') };
}

test(`web process memory with a ${pages}-page script beside the floor`, async () => {
  const script = generateScript({ ...pages120, blocks: pages120.blocks * (pages / 120), words: pages120.words * (pages / 120) });
  const loadBefore = loadAverage();
  const ours: Memory[] = [];
  const floors: Memory[] = [];
  const before: Memory[] = [];
  const scriptShown = async (binary?: string) => {
    const app = await launchApp(binary ? { binary } : {});
    await app.session.setTimeouts({ script: 300_000 });
    await showGeneratedScript(app, script);
    return app;
  };
  for (let round = 0; round < rounds; round++) {
    const app = await scriptShown();
    let floor: App | undefined;
    try {
      ours.push(await settledMemory(app));
      floor = await openFloor(app);
      floors.push(await settledMemory(floor));
    } finally {
      await Promise.all([app.close(), floor?.close()]);
    }
    if (!baseline) continue;
    const other = await scriptShown(baseline);
    try {
      before.push(await settledMemory(other));
    } finally {
      await other.close();
    }
  }
  const mb = (values: number[]) => `${median(values).toFixed(0)} MB (${values.map((v) => v.toFixed(0)).join(', ')})`;
  const ratio = (a: number[], b: number[]) => `${(median(a) / median(b)).toFixed(2)}x`;
  report(
    `Web process memory, ${script.content!.length}-block (${pages}-page) script in the Script view, median of ${rounds} rounds; ` +
      `load average ${loadBefore} before, ${loadAverage()} after`,
    [
      ['ReelQuill RSS', mb(ours.map((m) => m.rss))],
      ['floor RSS', mb(floors.map((m) => m.rss))],
      ['RSS ratio', ratio(ours.map((m) => m.rss), floors.map((m) => m.rss))],
      ['ReelQuill PSS', mb(ours.map((m) => m.pss))],
      ['floor PSS', mb(floors.map((m) => m.pss))],
      ['PSS ratio', ratio(ours.map((m) => m.pss), floors.map((m) => m.pss))],
      ['ReelQuill USS', mb(ours.map((m) => m.uss))],
      ['floor USS', mb(floors.map((m) => m.uss))],
      ['USS ratio (target <= 1.3)', ratio(ours.map((m) => m.uss), floors.map((m) => m.uss))],
      ...(baseline
        ? ([
            [`baseline ${baseline} RSS / PSS`, `${mb(before.map((m) => m.rss))} / ${mb(before.map((m) => m.pss))}`],
            ['baseline USS', mb(before.map((m) => m.uss))],
            ['baseline USS ratio', ratio(before.map((m) => m.uss), floors.map((m) => m.uss))],
          ] as Array<[string, string]>)
        : []),
    ],
  );
});
