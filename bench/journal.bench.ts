// The recovery journal on the 120-page script (bench/scriptGenerator.ts): what one journal write costs the
// page's main thread (the record's JSON text and handing it to the host, which writes it on a worker thread),
// the whole round trip, and a keystroke typed while the host writes beside one typed with no write going on.
//
// Rounds alternate (A B A B): a key alone, then a journal write immediately followed by a key, each key timed
// from its dispatch to the end of the next frame, so a change in the machine's load reaches both.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { launchApp } from '../tests/e2e/harness/app';
import { loadAverage, median, report } from './figures';
import { generateScript, pages120 } from './scriptGenerator';

const rounds = Number(process.env.BENCH_ROUNDS ?? 20);

type Sample = { key: number; journalText?: number; journalSync?: number; journalTotal?: number; bytes?: number };

// One round in the page: with `journal`, the record is turned into text and sent as the app's journal does
// (the same JSON text a save writes), and a key follows at once while the host writes.
function round(journal: boolean, index: number): Promise<Sample> {
  const t = (window as any).__reelquillTest;
  const view = (document.querySelector('.ProseMirror') as HTMLElement & { editor: any }).editor.view;
  const block = document.querySelectorAll('.ProseMirror > .action')[index] as HTMLElement;
  const frameEnd = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  return (async () => {
    await frameEnd();
    const sample: Sample = { key: 0 };
    let written: Promise<void> | undefined;
    let journalStart = 0;
    if (journal) {
      journalStart = performance.now();
      const state = t.store.getState();
      const record = { version: 2, ...state.projectData };
      record.version = 2;
      const text = JSON.stringify(record);
      sample.journalText = performance.now() - journalStart;
      written = t.host.writeJournal(text, state.projectPath, 'Benchmark');
      sample.journalSync = performance.now() - journalStart;
      sample.bytes = text.length;
    }
    const start = performance.now();
    view.dispatch(view.state.tr.insertText('x', view.posAtDOM(block, block.childNodes.length)));
    await frameEnd();
    sample.key = performance.now() - start;
    if (written) {
      await written;
      sample.journalTotal = performance.now() - journalStart;
    }
    return sample;
  })();
}

test('recovery journal on the 120-page script', async () => {
  const script = generateScript(pages120);
  const folder = mkdtempSync(join(tmpdir(), 'reelquill-journal-bench-'));
  const app = await launchApp({ dataDir: folder });
  try {
    await app.session.setTimeouts({ script: 300_000 });
    await app.clickOn('.home-card.new');
    await app.execute((doc: unknown, path: string) => {
      const s = (window as any).__reelquillTest.store.getState();
      s.updateScriptContent(doc);
      s.setProjectPath(path);
    }, script, join(folder, 'Benchmark.reelquill'));
    await app.clickOn('.sidebar-item[data-view="script"]');
    await app.waitFor('the long script', () => app.execute((n: number) => document.querySelectorAll('.ProseMirror > *').length >= n, script.content!.length), 120_000);
    const action = Math.floor((await app.execute<number>(() => document.querySelectorAll('.ProseMirror > .action').length)) / 2);

    const loadBefore = loadAverage();
    const alone: Sample[] = [];
    const during: Sample[] = [];
    for (let i = 0; i < rounds; i++) {
      for (const journal of i % 2 ? [true, false] : [false, true]) {
        (journal ? during : alone).push(await app.evaluate<Sample>(round, journal, action));
      }
    }
    const loadAfter = loadAverage();
    const ms = (values: number[]) => `${median(values).toFixed(1)} ms`;
    const keyAlone = alone.map((s) => s.key);
    const keyDuring = during.map((s) => s.key);
    report(`Recovery journal, 120 pages (${script.content!.length} blocks), medians of ${rounds}; load ${loadBefore} -> ${loadAfter}`, [
      ['record written', `${(during[0]!.bytes! / 1048576).toFixed(2)} MB of JSON`],
      ['main thread per write (JSON text + request)', ms(during.map((s) => s.journalSync!))],
      ['  of which the JSON text', ms(during.map((s) => s.journalText!))],
      ['round trip (host writes it on a worker, atomically)', ms(during.map((s) => s.journalTotal!))],
      ['key to frame, no write going on', ms(keyAlone)],
      ['key to frame, right after a write started', ms(keyDuring)],
      ['ratio', `${(median(keyDuring) / median(keyAlone)).toFixed(2)}x`],
      ['main thread per write / key to frame', `${(median(during.map((s) => s.journalSync!)) / median(keyAlone)).toFixed(2)}x`],
    ]);
  } finally {
    await app.close();
    rmSync(folder, { recursive: true, force: true });
  }
}, 600_000);
