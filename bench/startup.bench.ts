// Start-up: from exec to the first frame after the page's load event, for ReelQuill and for a bare
// WebKitGTK window started the same way (the floor). Runs alternate so both see the same machine.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'vitest';
import { median, report } from './figures';

const root = resolve(import.meta.dirname, '..');
const app = process.env.REELQUILL_BINARY ?? join(root, 'build/test/reelquill');
const bare = join(root, 'build/test/bench/bare_webkit');
const runs = Number(process.env.BENCH_RUNS ?? 9);

function firstFrame(binary: string, dataDir: string): Promise<number> {
  return new Promise((done, failed) => {
    const t0 = process.hrtime.bigint(); // CLOCK_MONOTONIC, the clock the probe reads
    const child = spawn(binary, [], {
      env: { ...process.env, REELQUILL_BENCH_T0: t0.toString(), XDG_DATA_HOME: dataDir, XDG_CACHE_HOME: dataDir,
             GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    const timer = setTimeout(() => child.kill('SIGKILL'), 30_000);
    child.stdout.on('data', (chunk) => (out += chunk));
    child.on('exit', () => {
      clearTimeout(timer);
      const found = /first_frame_ms=([\d.]+)/.exec(out);
      found ? done(Number(found[1])) : failed(new Error(`${binary} reported no first frame`));
    });
  });
}

test('start-up to first frame', async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'reelquill-bench-'));
  try {
    await firstFrame(app, dataDir); // warm the disk cache for both
    await firstFrame(bare, dataDir);
    const ours: number[] = [];
    const floor: number[] = [];
    for (let i = 0; i < runs; i++) {
      ours.push(await firstFrame(app, dataDir));
      floor.push(await firstFrame(bare, dataDir));
    }
    const a = median(ours);
    const b = median(floor);
    report(`Start-up, exec to first frame (median of ${runs})`, [
      ['ReelQuill', `${a.toFixed(0)} ms`],
      ['bare WebKitGTK page', `${b.toFixed(0)} ms`],
      ['ratio (target <= 1.2)', `${(a / b).toFixed(2)}x`],
    ]);
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});
