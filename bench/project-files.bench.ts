// Saving and opening a 50 MB project (about 90 % picture data) end to end in the real app,
// beside packing and unpacking the same bytes alone (the archive benchmark on the same text).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'vitest';
import { launchApp } from '../tests/e2e/harness/app';
import { median, report } from './figures';

const root = resolve(import.meta.dirname, '..');

function projectText(): string {
  let seed = 12345;
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const picture = () => {
    const chars = new Array<string>(1_000_000);
    for (let i = 0; i < chars.length; i++) {
      // xorshift32: its top bits look random enough that the text compresses like real picture data.
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      seed >>>= 0;
      chars[i] = alphabet[seed >>> 26]!;
    }
    return 'data:image/jpeg;base64,' + chars.join('');
  };
  const moodboard = Array.from({ length: 45 }, (_, i) => ({ id: String(i), url: picture(), caption: `Shot ${i}` }));
  const blocks = Array.from({ length: 45_000 }, () => ({ type: 'action', content: [{ type: 'text', text: 'He looks out of the window at the rain.' }] }));
  return JSON.stringify({ version: 2, metadata: { title: 'Benchmark' }, scriptContent: { type: 'doc', content: blocks }, moodboard });
}

test('save and open of a 50 MB project', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'reelquill-files-bench-'));
  const source = join(folder, 'project.json');
  const text = projectText();
  writeFileSync(source, text);

  const core = JSON.parse(execFileSync(join(root, 'build/test/bench/archive_bench'), ['--benchmark_format=json'], {
    env: { ...process.env, REELQUILL_BENCH_JSON: source }, encoding: 'utf8', maxBuffer: 1 << 24,
  })) as { benchmarks: Array<{ name: string; real_time: number }> };
  const coreMs = (name: string) => core.benchmarks.find((b) => b.name.startsWith(name))!.real_time;

  const app = await launchApp();
  await app.session.setTimeouts({ script: 300_000 });
  try {
    const times = await app.evaluate<{ save: number[]; open: number[] }>(async (from: string, to: string) => {
      type Hooks = { store: any; commands: any; host: any };
      const { store, commands, host } = (window as unknown as { __reelquillTest: Hooks }).__reelquillTest;
      store.getState().setProjectData(JSON.parse(await host.readTextFile(from)));
      store.getState().setProjectPath(to);
      const save: number[] = [];
      const open: number[] = [];
      for (let i = 0; i < 3; i++) {
        store.getState().updateMetadata({ title: `Benchmark ${i}` });
        let start = performance.now();
        await commands.saveProject(true);
        save.push(performance.now() - start);
        if (store.getState().isDirty) throw new Error('the save failed');
        start = performance.now();
        await commands.openProject(to);
        open.push(performance.now() - start);
      }
      return { save, open };
    }, source, join(folder, 'Benchmark.reelquill'));

    const save = median(times.save);
    const open = median(times.open);
    report(`Project files, ${(text.length / 1048576).toFixed(0)} MB of JSON (median of 3)`, [
      ['save in the app (stringify, IPC, pack, write)', `${save.toFixed(0)} ms`],
      ['pack alone (zlib level 6 on the same bytes)', `${coreMs('BM_ZlibDeflateAlone').toFixed(0)} ms`],
      ['ratio (target <= 1.5)', `${(save / coreMs('BM_ZlibDeflateAlone')).toFixed(2)}x`],
      ['open in the app (read, unpack, IPC, parse)', `${open.toFixed(0)} ms`],
      ['unpack alone (zlib on the same bytes)', `${coreMs('BM_ZlibInflateAlone').toFixed(0)} ms`],
      ['ratio', `${(open / coreMs('BM_ZlibInflateAlone')).toFixed(2)}x`],
      ['core archive write / read', `${coreMs('BM_WriteArchive').toFixed(0)} ms / ${coreMs('BM_ReadArchive').toFixed(0)} ms`],
    ]);
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
