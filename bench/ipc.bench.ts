// IPC through the real app: a small call's round trip, and 50 MB each way (page -> host write,
// host -> page read), timed inside the page.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';

test('IPC round trip and 50 MB transfers', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'reelquill-ipc-bench-'));
  const app = await launchApp();
  await app.session.setTimeouts({ script: 300_000 });
  try {
    const figures = await app.evaluate<{ small: number[]; up: number[]; down: number[]; headers: number[] }>(
      async (path: string) => {
        const ipc = (command: string, init: RequestInit, query = '') =>
          fetch(`reelquill://app/__ipc/${command}${query}`, { method: 'POST', ...init }).then((r) => {
            if (!r.ok) throw new Error(`${command}: HTTP ${r.status}`);
            return r.arrayBuffer();
          });
        const time = async (work: () => Promise<unknown>) => {
          const start = performance.now();
          await work();
          return performance.now() - start;
        };
        const small: number[] = [];
        for (let i = 0; i < 300; i++) small.push(await time(() => ipc('get_launch_args', {})));

        const bytes = new Uint8Array(50 * 1024 * 1024);
        for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
        const query = `?path=${encodeURIComponent(path)}`;
        const up: number[] = [];
        const down: number[] = [];
        const headers: number[] = [];
        for (let i = 0; i < 5; i++) {
          up.push(await time(() => ipc('write_file', { body: bytes.buffer }, query)));
          // The answer's head arrives once the host has the whole body; the rest is its transfer into the page.
          const start = performance.now();
          const response = await fetch('reelquill://app/__ipc/read_file', { method: 'POST', body: JSON.stringify({ path }) });
          headers.push(performance.now() - start);
          await response.arrayBuffer();
          down.push(performance.now() - start);
        }
        return { small, up, down, headers };
      },
      join(folder, 'fifty.bin'),
    );
    report('IPC in the real app (median)', [
      ['small call round trip', `${median(figures.small).toFixed(2)} ms (anchor: under 1 ms)`],
      ['50 MB page -> host (write_file)', `${median(figures.up).toFixed(0)} ms (anchor: 240-340 ms)`],
      ['50 MB host -> page (read_file)', `${median(figures.down).toFixed(0)} ms (anchor: 530-800 ms)`],
      ['  of which until the answer\'s head', `${median(figures.headers).toFixed(0)} ms (the host reading the file)`],
      ['load average', loadAverage()],
    ]);
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
