// The Standard page view against the Standard PDF of the same script: page by page, the same first and last lines.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { generateScript } from '../../bench/scriptGenerator';
import { type App, launchApp } from './harness/app';
import { store } from './harness/views';

let app: App;
const dir = mkdtempSync(join(tmpdir(), 'standard-pages-'));
const shots = process.env.REELQUILL_LOOKS_DIR;

beforeAll(async () => {
  app = await launchApp();
  await app.session.setTimeouts({ script: 120_000 });
  await app.setWindowRect({ width: 1280, height: 800 });
  await app.clickOn('.home-card.new');
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.evaluate(() => document.fonts.ready.then(() => undefined));
});
afterAll(async () => {
  await app?.close();
  rmSync(dir, { recursive: true, force: true });
});

// What is printed as one line compares whatever the spacing and case (headings and cues are shown in capitals by CSS).
const norm = (line: string) => line.replace(/\s+/g, ' ').trim().toUpperCase();

type ScreenPages = { first: string; last: string; rows?: [number, number] }[];

// Every character on screen placed by its rectangle: its page from the sheets' stride, its row from the 16 px lines.
const readScreen = () =>
  app.execute<ScreenPages>(() => {
    const editor = document.querySelector<HTMLElement>('.ProseMirror')!;
    const sheets = [...document.querySelectorAll('.standard-sheet')];
    const scale = sheets[0]!.getBoundingClientRect().width / parseFloat((sheets[0] as HTMLElement).style.width);
    const tops = sheets.map((sheet) => sheet.getBoundingClientRect().top);
    const rows = new Map<string, { x: number; char: string }[]>();
    const range = document.createRange();
    const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
      for (let i = 0; i < node.length; i++) {
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const rects = [...range.getClientRects()];
        if (rects.length === 0) continue;
        const widest = rects.reduce((a, b) => (b.width >= a.width ? b : a));
        let page = tops.length - 1;
        while (page > 0 && tops[page]! > widest.top + 1) page--;
        const row = Math.round((widest.top - tops[page]! - 96 * scale) / (16 * scale));
        const key = `${page} ${row}`;
        if (!rows.has(key)) rows.set(key, []);
        rows.get(key)!.push({ x: widest.left, char: node.data[i]! });
      }
    }
    const pages: ScreenPages = sheets.map(() => ({ first: '', last: '' }));
    const byPage = new Map<number, number[]>();
    for (const key of rows.keys()) {
      const [page, row] = key.split(' ').map(Number) as [number, number];
      byPage.set(page, [...(byPage.get(page) ?? []), row]);
    }
    const text = (page: number, row: number) =>
      rows.get(`${page} ${row}`)!.sort((a, b) => a.x - b.x).map((c) => c.char).join('');
    for (const [page, list] of byPage) {
      const nonEmpty = list.filter((row) => text(page, row).trim() !== '');
      if (!nonEmpty.length) continue;
      const [top, bottom] = [Math.min(...nonEmpty), Math.max(...nonEmpty)];
      pages[page] = { first: text(page, top), last: text(page, bottom), rows: [top, bottom] };
    }
    return pages;
  });

// The PDF's pages as pdftotext lays them out, without the page numbers at their top.
function readPdf(path: string): ScreenPages {
  const text = execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
  return text
    .split('\f')
    .slice(0, -1)
    .map((page, index) => {
      const lines = page.split('\n').filter((line) => line.trim() !== '');
      if (index > 0 && /^\d+\.$/.test(lines[0]?.trim() ?? '')) lines.shift();
      return { first: lines[0] ?? '', last: lines[lines.length - 1] ?? '' };
    });
}

// The script is set first, then the layout: the editor made for the Standard layout starts with the whole script, so
// its first answer drawn is the one for this script.
async function showStandard(content: unknown, paperSize: 'letter' | 'a4', headingSpacing: 1 | 2 = 2): Promise<void> {
  await store(app, 'updateMetadata', { pageLayout: 'classic' });
  await app.settle();
  await store(app, 'updateScriptContent', content);
  await app.settle();
  await store(app, 'updateMetadata', { pageLayout: 'standard', paperSize, headingSpacing });
  await app.waitFor('the Standard pages', async () => {
    await app.settle();
    return app.execute<boolean>(() => {
      const editor = document.querySelector<HTMLElement>('.ProseMirror.standard-pages');
      return !!editor && Number(editor.dataset.layoutsDrawn) > 0 && document.querySelectorAll('.standard-sheet').length === Number(editor.dataset.pages);
    });
  }, 30_000);
  await app.settle();
}

const text = (value: string) => ({ type: 'text', text: value });
const block = (type: string, ...content: unknown[]) => ({ type, content });
const sentences = (count: number, from = 0) =>
  Array.from({ length: count }, (_, i) => `Sentence number ${i + from} goes on for a few words more.`).join(' ');

// Speech split over a page with (MORE) and CONT'D, a mention, a list, a transition and headings.
const crafted = {
  type: 'doc',
  content: [
    block('sceneHeading', text('int. kitchen - night')),
    ...Array.from({ length: 9 }, (_, i) => block('action', text(sentences(3, i * 3)))),
    block('character', text('mara')),
    block('parenthetical', text('(quietly)')),
    block('dialogue', text(sentences(14))),
    block('action', text('She hands it to '), { type: 'mention', attrs: { id: 'Ana Maria', label: 'Ana Maria' } }, text(` at last. ${sentences(2)}`)),
    { type: 'bulletList', content: [1, 2, 3].map((n) => ({ type: 'listItem', content: [block('paragraph', text(`Item ${n} of the list, ${sentences(1)}`))] })) },
    block('transition', text('CUT TO:')),
    block('sceneHeading', text('ext. yard - day')),
    ...Array.from({ length: 30 }, (_, i) => block('action', text(sentences(2, i)))),
  ],
};

describe('scripts in the Standard layout', () => {
  test.each([
    ['a 120-page script', 'letter', generateScript(), 100, false],
    ['a 120-page script', 'a4', generateScript(), 100, false],
    ['speech over a page break, a mention and a list', 'letter', crafted, 3, true],
  ] as const)('%s on %s shows the pages of the PDF', async (_, paperSize, script, atLeast, split) => {
    // The crafted script also has one blank line before its headings instead of two.
    const headingSpacing = split ? 1 : 2;
    await showStandard(script, paperSize, headingSpacing);
    const path = join(dir, `script-${atLeast}-${paperSize}.pdf`);
    const payload = { document: script, pageLayout: 'standard', paperSize, headingSpacing, options: { includeScript: true } };
    const exported = (await app.call('export_pdf', payload, { path })) as { pages: number };
    const pdf = readPdf(path);
    expect(pdf.length).toBe(exported.pages);
    const screen = await readScreen();
    expect(screen.length).toBe(pdf.length);
    expect(pdf.length).toBeGreaterThanOrEqual(atLeast);
    const differ = pdf
      .map((page, i) => ({ page: i + 1, pdf: page, screen: screen[i] }))
      .filter(({ pdf, screen }) => norm(pdf.first) !== norm(screen?.first ?? '') || norm(pdf.last) !== norm(screen?.last ?? ''));
    expect(differ.slice(0, 5)).toEqual([]);
    // Each page's first and last line sit on the rows the engine gave them.
    type View = { pages: { runs: number[][]; more?: number; cont?: string }[] };
    const view = (await app.call('layout_view', payload)) as View;
    const rows = view.pages.map((page) => {
      const last = page.runs[page.runs.length - 1];
      const end = last ? last[1]! + last.length - 3 : 0;
      return [page.cont ? 0 : (page.runs[0]?.[1] ?? 0), Math.max(end, page.more ?? -1)];
    });
    // The editor keeps an empty paragraph at the end, which has no text to read on screen: the last page's foot is left out.
    rows[rows.length - 1]![1] = screen[screen.length - 1]!.rows![1];
    const misplaced = screen.map((page, i) => ({ page: i + 1, screen: page.rows, engine: rows[i] })).filter((p) => String(p.screen) !== String(p.engine));
    expect(misplaced.slice(0, 3)).toEqual([]);
    // The speech goes on overleaf: (MORE) ends a page, the cue with CONT'D opens the next.
    const more = pdf.findIndex((page) => norm(page.last) === '(MORE)');
    expect(more >= 0 && norm(pdf[more + 1]!.first) === "MARA (CONT'D)").toBe(split);
    if (shots && split) {
      for (const [width, height] of [[1280, 800], [800, 600]] as const) {
        for (const theme of ['light', 'dark'] as const) {
          await store(app, 'setGlobalSettings', { theme });
          await app.setWindowRect({ width, height });
          await app.settle();
          const backdrop = theme === 'light' ? '#f6f5f4' : '#1e1c1a';
          await app.execute(() => document.querySelector('.ProseMirror')!.scrollIntoView());
          await app.screenshot(join(shots, `standard-${width}x${height}-${theme}-top.png`), { backdrop });
          await app.execute(() => document.querySelector('.standard-page-gap')!.scrollIntoView({ block: 'center' }));
          await app.screenshot(join(shots, `standard-${width}x${height}-${theme}-more.png`), { backdrop });
        }
      }
      await app.setWindowRect({ width: 1280, height: 800 });
    }
  });

  test('catches up with an edit near the top of 120 pages', async () => {
    await showStandard(generateScript(), 'letter');
    const times: number[] = [];
    const timings: string[] = [];
    // A character typed near the top, and a new block there (which moves every line after it down).
    const edit = (kind: 'insert' | 'split') =>
      app.evaluate<{ ms: number; timing: string }>((what: string) => {
        const dom = document.querySelector<HTMLElement>('.ProseMirror')!;
        const editor = (dom as any).editor;
        const before = Number(dom.dataset.layoutsDrawn);
        const started = performance.now();
        if (what === 'insert') editor.commands.insertContentAt(3, 'x');
        else editor.chain().setTextSelection(5).splitBlock().run();
        const typed = performance.now() - started;
        let frame = 0;
        requestAnimationFrame(() => (frame = performance.now() - started));
        return new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (Number(dom.dataset.layoutsDrawn) <= before) return;
            observer.disconnect();
            requestAnimationFrame(() => resolve({ ms: performance.now() - started, timing: `${typed.toFixed(0)}/${frame.toFixed(0)} ${dom.dataset.layoutTiming ?? ''}` }));
          });
          observer.observe(dom, { attributes: true });
        });
      }, kind);
    for (let i = 0; i < 9; i++) {
      const result = await edit('insert');
      times.push(result.ms);
      timings.push(result.timing);
    }
    const splits: number[] = [];
    const splitTimings: string[] = [];
    for (let i = 0; i < 5; i++) {
      const result = await edit('split');
      splits.push(result.ms);
      splitTimings.push(result.timing);
    }
    console.log(`Standard view after a new block (120 pages): median ${[...splits].sort((a, b) => a - b)[2]!.toFixed(0)} ms [${splits.map((t) => t.toFixed(0)).join(', ')}]; ${splitTimings.join(' | ')}`);
    const median = [...times].sort((a, b) => a - b)[4]!;
    console.log(`Standard view after an edit (120 pages): median ${median.toFixed(0)} ms [${times.map((t) => t.toFixed(0)).join(', ')}]; insert/its frame, then serialise, host, decorations, dispatch: ${timings.join(' | ')}`);
    if (shots) {
      for (const [width, height] of [[1280, 800], [800, 600]] as const) {
        for (const theme of ['light', 'dark'] as const) {
          await store(app, 'setGlobalSettings', { theme });
          await app.setWindowRect({ width, height });
          await app.settle();
          const backdrop = theme === 'light' ? '#f6f5f4' : '#1e1c1a';
          await app.execute(() => document.querySelector('.standard-sheet:nth-child(2)')!.scrollIntoView());
          await app.screenshot(join(shots, `standard-${width}x${height}-${theme}.png`), { backdrop });
        }
      }
    }
    // Far above the figures seen; what it catches is a view that lays every page out again on each edit.
    expect(median).toBeLessThan(1000);
  });
});
