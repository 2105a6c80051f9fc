// Saving and opening a project in the real app, beside the floor: libdeflate alone deflating and inflating
// the same bytes (`archive_bench --floor` on the file the app just wrote), taken in the same run, round by round
// (app save, app open, floor, app save, ...). Sizes 10, 50, 100 and 200 MB of JSON, about 90 % picture data
// (BENCH_SIZES=10,50 and BENCH_ROUNDS=3 change them).
//
// save: from the save command until the host answered that the file is on disk (the page's JSON text, the
// transfer, packing, the atomic write); open: from the open command until the end of the first frame that
// shows the opened project's dashboard (reading, inflating and checking in the host, the transfer, the page's
// JSON.parse, the store, React, style, layout and paint), with the longest stretch the page did not answer
// during it (the largest gap of a 20 ms timer). Taken apart from the open: the host call (read and inflate;
// the record is checked while the text travels), the transfer of the text into the page (the loopback
// handoff), what is left of the host's check after the transfer, the page's JSON.parse, and for comparison
// the host call with the text through the app's scheme (the way before the handoff, checked before the answer). Taken apart
// from the save: the page's JSON text (JSON.stringify of the project), the transfer of that text into the
// host alone (the same call with an empty path, refused only once the host has read the whole body), and the
// host call (transfer, packing, the changed-on-disk check, the write and its fsync, the fingerprint).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'vitest';
import { launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';

const root = resolve(import.meta.dirname, '..');
const sizes = (process.env.BENCH_SIZES ?? '10,50,100,200').split(',').map(Number);
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);

// A project of about `megabytes` MB of JSON text: pictures of noise as base64 (compressing like real photos)
// and script blocks for the rest.
function projectText(megabytes: number): string {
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
  const pictures = Math.round(megabytes * 0.94);
  const moodboard = Array.from({ length: pictures }, (_, i) => ({ id: String(i), url: picture(), caption: `Shot ${i}` }));
  const blocks = Array.from({ length: Math.round(megabytes * 1000) }, () => ({ type: 'action', content: [{ type: 'text', text: 'He looks out of the window at the rain.' }] }));
  return JSON.stringify({ version: 2, metadata: { title: 'Benchmark' }, scriptContent: { type: 'doc', content: blocks }, moodboard });
}

const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(values.length * 0.95) - 1)]!;

test('save and open beside libdeflate alone, 10 to 200 MB', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'reelquill-files-bench-'));
  const app = await launchApp();
  await app.session.setTimeouts({ script: 600_000 });
  const rows: Array<[string, string]> = [];
  try {
    for (const megabytes of sizes) {
      const source = join(folder, `project-${megabytes}.json`);
      const target = join(folder, `Benchmark-${megabytes}.reelquill`);
      const text = projectText(megabytes);
      writeFileSync(source, text);
      await app.evaluate(async (from: string, to: string) => {
        const { store, host } = (window as any).__reelquillTest;
        store.getState().setProjectData(JSON.parse(await host.readTextFile(from)));
        store.getState().setProjectPath(to);
      }, source, target);

      const save: number[] = [], open: number[] = [], deflate: number[] = [], inflate: number[] = [], call: number[] = [], parse: number[] = [];
      const transfer: number[] = [], stall: number[] = [], scheme: number[] = [], checkWait: number[] = [];
      const serialise: number[] = [], sendOnly: number[] = [], saveCall: number[] = [];
      const loadBefore = loadAverage();
      for (let round = 0; round < rounds; round++) {
        const times = await app.evaluate<{ save: number; open: number; call: number; transfer: number; checkWait: number; parse: number; stall: number; scheme: number; serialise: number; sendOnly: number; saveCall: number }>(async (to: string, title: string) => {
          const { store, commands, host } = (window as any).__reelquillTest;
          const frameShowing = (check: () => boolean) => new Promise<number>((done) => {
            const next = () => requestAnimationFrame(() => {
              // The frame after this callback shows the state checked; a task queued now runs once it is drawn.
              if (check()) setTimeout(() => done(performance.now()), 0);
              else next();
            });
            next();
          });
          store.getState().updateMetadata({ title });
          let start = performance.now();
          await commands.saveProject(true);
          const save = performance.now() - start;
          if (store.getState().isDirty) throw new Error('the save failed');
          // Where the save's time goes: the page's text, its transfer alone, the host call with it.
          start = performance.now();
          const saved = JSON.stringify(store.getState().projectData);
          const serialise = performance.now() - start;
          start = performance.now();
          const refused = await host.saveProjectFile('', saved).then(() => 0, (error: { status?: number }) => error.status);
          const sendOnly = performance.now() - start;
          if (refused !== 400) throw new Error(`the transfer alone was answered with ${refused}`);
          start = performance.now();
          await host.saveProjectFile(to, saved);
          const saveCall = performance.now() - start;
          // Away from the project first, so the frame waited for is the opened one's.
          store.getState().updateMetadata({ title: 'not opened yet' });
          store.getState().setIsDirty(false);
          store.getState().setCurrentView('home');
          await frameShowing(() => !document.querySelector('.dashboard-title'));
          let stall = 0;
          let last = performance.now();
          const ticker = setInterval(() => {
            const now = performance.now();
            stall = Math.max(stall, now - last - 20);
            last = now;
          }, 20);
          const openStart = performance.now();
          await commands.openProject(to);
          const end = await frameShowing(() => (document.querySelector('.dashboard-title') as HTMLInputElement | null)?.value === title);
          clearInterval(ticker);
          // Where the open's time goes: the host call alone (read, inflate), the transfer, the rest of the host's
          // check, the page's parse.
          start = performance.now();
          const answer = await host.openProjectAnswer(to);
          const call = performance.now() - start;
          start = performance.now();
          const text: string = 'text' in answer ? answer.text : await host.receiveHandoff(answer);
          const transfer = performance.now() - start;
          start = performance.now();
          await answer.checked;
          const checkWait = performance.now() - start;
          start = performance.now();
          JSON.parse(text);
          const parse = performance.now() - start;
          // For comparison, the same answer through the app's scheme, as every open took it before the handoff.
          start = performance.now();
          await host.openProjectFile(to);
          const scheme = performance.now() - start;
          return { save, open: end - openStart, call, transfer, checkWait, parse, stall, scheme, serialise, sendOnly, saveCall };
        }, target, `Benchmark ${megabytes} MB, round ${round}`);
        save.push(times.save);
        open.push(times.open);
        call.push(times.call);
        transfer.push(times.transfer);
        checkWait.push(times.checkWait);
        parse.push(times.parse);
        stall.push(times.stall);
        scheme.push(times.scheme);
        serialise.push(times.serialise);
        sendOnly.push(times.sendOnly);
        saveCall.push(times.saveCall);
        const floor = JSON.parse(execFileSync(join(root, 'build/test/bench/archive_bench'), ['--floor', target], { encoding: 'utf8' })) as
          { inflate_ms: number; deflate_ms: number };
        deflate.push(floor.deflate_ms);
        inflate.push(floor.inflate_ms);
      }
      const mb = `${megabytes} (${(text.length / 1048576).toFixed(1)} MiB)`;
      rows.push(
        [`${mb} save (median / p95)`, `${median(save).toFixed(0)} / ${p95(save).toFixed(0)} ms`],
        [`${mb} deflate alone`, `${median(deflate).toFixed(0)} / ${p95(deflate).toFixed(0)} ms   ratio ${(median(save) / median(deflate)).toFixed(2)}x (target <= 1.2)`],
        [`${mb}   of which the page's JSON text`, `${median(serialise).toFixed(0)} ms (taken apart from the save)`],
        [`${mb}   the host call (transfer, pack, check, write, fingerprint)`, `${median(saveCall).toFixed(0)} ms`],
        [`${mb}   of which the transfer into the host alone`, `${median(sendOnly).toFixed(0)} ms`],
        [`${mb}   the rest (save queue, store, the page's work around the call)`, `${(median(save) - median(serialise) - median(saveCall)).toFixed(0)} ms (difference of medians)`],
        [`${mb} open to the dashboard's frame`, `${median(open).toFixed(0)} / ${p95(open).toFixed(0)} ms`],
        [`${mb}   longest stretch without an answer from the page`, `${median(stall).toFixed(0)} / ${p95(stall).toFixed(0)} ms`],
        [`${mb}   of which the host call (read, inflate)`, `${median(call).toFixed(0)} ms (taken apart from the open)`],
        [`${mb}   the transfer into the page (the host checks the record meanwhile)`, `${median(transfer).toFixed(0)} ms`],
        [`${mb}   the host's check, waited for after the transfer`, `${median(checkWait).toFixed(0)} ms`],
        [`${mb}   and the page's JSON.parse`, `${median(parse).toFixed(0)} ms`],
        [`${mb}   (the host call with its text through the app's scheme instead)`, `${median(scheme).toFixed(0)} ms`],
        [`${mb} inflate alone`, `${median(inflate).toFixed(0)} / ${p95(inflate).toFixed(0)} ms   ratio ${(median(open) / median(inflate)).toFixed(2)}x (target <= 1.5)`],
        [`${mb} load average`, `${loadBefore} before, ${loadAverage()} after`],
      );
      console.log(rows.slice(-15).map(([a, b]) => `${a}: ${b}`).join('\n'));
    }
    report(`Project files in the app beside libdeflate alone, ${rounds} interleaved rounds a size`, rows);
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
