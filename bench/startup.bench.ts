// Start-up: from exec to the first frame after the page's load event, for ReelQuill and for a bare
// WebKitGTK window started the same way (the floor). Runs alternate so both see the same machine. The first frame is
// the one that shows the home screen (the probe waits for the page's root element to be filled).
// BENCH_BASELINE=<binary> adds another build of the app to the turns (A B C A B C), to compare two builds.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'vitest';
import { groupMembers } from '../tests/e2e/harness/processes';
import { loadAverage, median, report } from './figures';

const root = resolve(import.meta.dirname, '..');
const app = process.env.REELQUILL_BINARY ?? join(root, 'build/test/reelquill');
const bare = join(root, 'build/test/bench/bare_webkit');
const baseline = process.env.BENCH_BASELINE;
const runs = Number(process.env.BENCH_RUNS ?? 9);

function firstFrame(binary: string, dataDir: string): Promise<number> {
  return new Promise((done, failed) => {
    const t0 = process.hrtime.bigint(); // CLOCK_MONOTONIC, the clock the probe reads
    const child = spawn(binary, [], {
      env: { ...process.env, REELQUILL_BENCH_T0: t0.toString(), XDG_DATA_HOME: dataDir, XDG_CACHE_HOME: dataDir,
             GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' },
      stdio: ['ignore', 'pipe', 'ignore'],
      detached: true, // a process group of its own, so the run's web and network processes can be waited for
    });
    let out = '';
    const timer = setTimeout(() => process.kill(-child.pid!, 'SIGKILL'), 30_000);
    child.stdout.on('data', (chunk) => (out += chunk));
    child.on('exit', async () => {
      clearTimeout(timer);
      // The next run starts once this one's helper processes are gone, so they take no time from it.
      for (let waited = 0; groupMembers(child.pid!).length > 0 && waited < 3000; waited += 20) await new Promise((r) => setTimeout(r, 20));
      try {
        process.kill(-child.pid!, 'SIGKILL');
      } catch {
        // ESRCH: all gone.
      }
      const found = /first_frame_ms=([\d.]+)/.exec(out);
      found ? done(Number(found[1])) : failed(new Error(`${binary} reported no first frame`));
    });
  });
}

test('start-up to first frame', async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'reelquill-bench-'));
  try {
    await firstFrame(app, dataDir); // warm the disk cache for each
    await firstFrame(bare, dataDir);
    if (baseline) await firstFrame(baseline, dataDir);
    const loadBefore = loadAverage();
    const ours: number[] = [];
    const floor: number[] = [];
    const before: number[] = [];
    for (let i = 0; i < runs; i++) {
      ours.push(await firstFrame(app, dataDir));
      floor.push(await firstFrame(bare, dataDir));
      if (baseline) before.push(await firstFrame(baseline, dataDir));
    }
    const a = median(ours);
    const b = median(floor);
    const p95 = (values: number[]) => [...values].sort((x, y) => x - y)[Math.floor(values.length * 0.95)]!.toFixed(0);
    report(`Start-up, exec to the home screen's first frame (median of ${runs}; load average ${loadBefore} before, ${loadAverage()} after)`, [
      ['ReelQuill', `${a.toFixed(0)} ms (p95 ${p95(ours)})`],
      ['bare WebKitGTK page', `${b.toFixed(0)} ms (p95 ${p95(floor)})`],
      ['ratio (target <= 1.2)', `${(a / b).toFixed(2)}x`],
      ...(baseline
        ? ([
            [`baseline ${baseline}`, `${median(before).toFixed(0)} ms (p95 ${p95(before)})`],
            ['baseline ratio', `${(median(before) / b).toFixed(2)}x`],
          ] as Array<[string, string]>)
        : []),
    ]);
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});
