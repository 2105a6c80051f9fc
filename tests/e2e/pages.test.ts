// Page breaks on screen, typed and loaded, at several font sizes and zooms; the script view's zoom.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { generateScript, pages120 } from '../../bench/scriptGenerator';
import { type App, launchApp } from './harness/app';
import { store } from './harness/views';

let app: App;

beforeAll(async () => {
  app = await launchApp();
  await app.session.setTimeouts({ script: 120_000 });
  await app.setWindowRect({ width: 1280, height: 800 });
  await app.clickOn('.home-card.new');
  await app.clickOn('.sidebar-item[data-view="script"]');
  // The screenplay font has loaded (which lays the pages out again) once the sheets are drawn in it.
  await app.evaluate(() => document.fonts.ready.then(() => undefined));
});
afterAll(() => app?.close());

/** What the pages look like: every text line checked against its page's text area, every gap inside a block read. */
type Layout = { pages: number; scale: number; lines: number; outside: string[]; gaps: { before: string; after: string }[] };

const readLayout = () =>
  app.execute<Layout>(() => {
    const editor = document.querySelector('.ProseMirror')!;
    const sheets = [...document.querySelectorAll('.page-sheet')];
    const scale = sheets[0]!.getBoundingClientRect().width / 827;
    // A page's text area: below its top margin and header (106 px), down to 10 px above the footer line with its number.
    const areas = sheets.map((sheet) => {
      const page = sheet.getBoundingClientRect();
      return { page, top: page.top + 106 * scale, bottom: sheet.querySelector('.page-number')!.getBoundingClientRect().top - 10 * scale };
    });
    const outside: string[] = [];
    let lines = 0;
    const range = document.createRange();
    const texts = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    for (let node = texts.nextNode(); node; node = texts.nextNode()) {
      range.selectNodeContents(node);
      for (const line of range.getClientRects()) {
        if (line.width === 0) continue;
        lines++;
        const middle = (line.top + line.bottom) / 2;
        const index = areas.findIndex((area) => middle >= area.page.top && middle <= area.page.bottom);
        const area = areas[index];
        if (!area || line.top < area.top - 0.5 || line.bottom > area.bottom + 0.5) {
          const at = area ? `${((line.top - area.page.top) / scale).toFixed(1)}-${((line.bottom - area.page.top) / scale).toFixed(1)} px` : 'between pages';
          outside.push(`page ${index + 1}, ${at}: "${node.textContent!.slice(0, 30)}"`);
        }
      }
    }
    // The text of the line on each side of a gap inside a block: each character belongs to the line of its widest
    // rectangle (a character that starts a wrapped line also has an empty one at the end of the line above).
    const gaps = [...editor.querySelectorAll('.page-break')].map((gap) => {
      const chars: { char: string; top: number; before: boolean }[] = [];
      const walker = document.createTreeWalker(gap.parentElement!, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
        const before = (gap.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_PRECEDING) !== 0;
        for (let i = 0; i < node.length; i++) {
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const widest = [...range.getClientRects()].reduce((a, b) => (b.width >= a.width ? b : a));
          chars.push({ char: node.data[i]!, top: Math.round(widest.top), before });
        }
      }
      const lineOf = (side: boolean, edge: 'last' | 'first') => {
        const part = chars.filter((c) => c.before === side);
        const top = edge === 'last' ? part[part.length - 1]?.top : part[0]?.top;
        return part.filter((c) => c.top === top).map((c) => c.char).join('');
      };
      return { before: lineOf(true, 'last'), after: lineOf(false, 'first') };
    });
    return { pages: sheets.length, scale, lines, outside: outside.slice(0, 8), gaps };
  });

// A gap falls between two lines: the line above it ends after a space, the line below starts with a word.
const cutWords = (layout: Layout) => layout.gaps.filter(({ before, after }) => !/\s$/.test(before) || !/^\S/.test(after));

async function setSettings(settings: Record<string, unknown>): Promise<void> {
  await store(app, 'setGlobalSettings', settings);
  await app.settle();
}

// The layout once nothing is left to measure: two readings a settle apart agree.
async function settledLayout(): Promise<Layout> {
  let last = '';
  return app.waitFor('a settled layout', async () => {
    await app.settle();
    const layout = await readLayout();
    const key = JSON.stringify([layout.pages, layout.lines, layout.gaps]);
    const same = key === last;
    last = key;
    return same ? layout : undefined;
  }, 60_000);
}

const text = (value: string) => ({ type: 'text', text: value });

describe('a dialogue typed across the bottom of page 1', () => {
  const dialogue =
    'I told you not once but twice that the parcel was wrapped in brown paper and tied with string, and that nobody ' +
    'was to open it before the train had left the station. You nodded, you smiled, you promised, and the moment my ' +
    'back was turned you had it open on the kitchen table with the scissors still in your hand. Do you know what was ' +
    'in it? Neither do I, because by the time I came back the paper was in the stove and the box was empty.';
  // Short exchanges fill page 1 and run on over the next.
  const exchanges = {
    type: 'doc',
    content: [
      { type: 'sceneHeading', content: [text('INT. STATION - NIGHT')] },
      ...Array.from({ length: 40 }, () => [
        { type: 'character', content: [text('MARA')] },
        { type: 'dialogue', content: [text('Yes.')] },
      ]).flat(),
    ],
  };

  test.each([
    [12, 1],
    [20, 0.8],
  ])('at %i px and a zoom of %d, every page starts with a whole word and every line lies in its text area', async (fontSize, zoom) => {
    await setSettings({ fontSize, scriptZoom: zoom });
    await store(app, 'updateScriptContent', exchanges);
    const before = await settledLayout();
    expect(before.scale).toBeCloseTo(zoom, 3);
    // The last name on page 1 with at least three lines of room below it: the new dialogue starts there.
    const index = await app.execute<number>((size: number) => {
      const sheet = document.querySelector('.page-sheet')!;
      const bottom = sheet.querySelector('.page-number')!.getBoundingClientRect().top;
      const blocks = [...document.querySelectorAll('.ProseMirror > *')];
      const names = blocks.filter((b) => b.classList.contains('character') && b.getBoundingClientRect().bottom < bottom - 3 * 1.2 * size * (sheet.getBoundingClientRect().width / 827));
      return blocks.indexOf(names[names.length - 1]!);
    }, fontSize);
    await app.click(await app.find(`.ProseMirror > :nth-child(${index + 1})`));
    // End, Enter (a dialogue follows a name), then the speech, key by key.
    await app.sendKeys(await app.find('.ProseMirror'), '\uE010\uE007' + dialogue);

    const layout = await settledLayout();
    const typed = await app.execute<{ text: string; gaps: number }>((i: number) => {
      const block = document.querySelectorAll('.ProseMirror > *')[i]!;
      return { text: block.textContent ?? '', gaps: block.querySelectorAll('.page-break').length };
    }, index + 1);
    expect(typed.text).toBe(dialogue);
    expect(typed.gaps).toBeGreaterThan(0);
    expect(cutWords(layout)).toEqual([]);
    expect(layout.outside).toEqual([]);
  }, 120_000);
});

test.each([1, 0.75])('the 120-page benchmark script at a zoom of %d: every line inside its page, no word cut', async (zoom) => {
  await setSettings({ fontSize: 16, scriptZoom: zoom });
  await app.clickOn('.sidebar-item[data-view="dashboard"]');
  await store(app, 'updateScriptContent', generateScript());
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor('the long script', () => app.execute(() => document.querySelectorAll('.page-sheet').length > 100 || undefined), 60_000);
  const layout = await settledLayout();
  expect(layout.scale).toBeCloseTo(zoom, 3);
  expect(layout.pages).toBeGreaterThan(120);
  expect(layout.lines).toBeGreaterThan(4000);
  expect(layout.gaps.length).toBeGreaterThan(10);
  expect(cutWords(layout)).toEqual([]);
  expect(layout.outside).toEqual([]);
}, 120_000);

// A script of more than 5,000 blocks goes into a new editor in slices, one per frame, each paged as it comes: the pages
// are those of measuring the whole script at once (a new font size and back measures everything again).
test('a 240-page script loaded in slices is paged as when measured at once, and reported whole', async () => {
  await setSettings({ fontSize: 16, scriptZoom: 1 });
  await app.clickOn('.sidebar-item[data-view="dashboard"]');
  const script = generateScript({ ...pages120, blocks: 2 * pages120.blocks, words: 2 * pages120.words });
  await store(app, 'updateScriptContent', script);
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor('every slice', () => app.execute(() => (document.querySelector('.script-editor .ProseMirror') !== null &&
    document.querySelector('.script-editor[data-loading]') === null) || undefined), 60_000);
  const sliced = await settledLayout();
  const reported = await app.execute<string[]>(() =>
    (window as any).__reelquillTest.store.getState().projectData.scriptContent.content.map((block: any) =>
      (block.content ?? []).map((child: any) => child.text ?? '').join('')));
  expect(reported).toEqual(script.content!.map((block) => (block.content ?? []).map((child) => child.text ?? '').join('')));
  await setSettings({ fontSize: 12 });
  await setSettings({ fontSize: 16 });
  const whole = await settledLayout();
  expect(sliced.pages).toBeGreaterThan(240);
  expect({ pages: sliced.pages, lines: sliced.lines, gaps: sliced.gaps }).toEqual({ pages: whole.pages, lines: whole.lines, gaps: whole.gaps });
  expect(sliced.outside).toEqual([]);
}, 120_000);

// The pages are drawn again after an edit; what the writer is reading must not move unless the edit moved it. In the
// 240-page script the test before loaded.
test('the block at the top of the view stays in place as the pages are drawn again, after an edit above it or an Enter below', async () => {
  const topBlock = () =>
    app.execute<{ text: string; top: number }>(() => {
      const scroller = document.querySelector('.script-view')!.parentElement!;
      const top = scroller.getBoundingClientRect().top;
      const block = [...document.querySelectorAll('.script-editor .ProseMirror > *')].find((element) => element.getBoundingClientRect().top >= top)!;
      return { text: block.textContent!, top: Math.round(block.getBoundingClientRect().top) };
    });
  const pagesDrawn = () => app.waitFor('the pages', () => app.execute(() => document.querySelector('.page-sheets[data-laid-out]') !== null || undefined));
  await app.execute(() => {
    const blocks = document.querySelectorAll('.script-editor .ProseMirror > *');
    blocks[Math.floor(blocks.length / 2)]!.scrollIntoView({ block: 'start' });
  });
  await app.settle();
  const before = await topBlock();
  // Two more lines at the very start: every page break after them moves.
  await app.execute(() => {
    const view = (document.querySelector('.script-editor .ProseMirror') as any).editor.view;
    view.dispatch(view.state.tr.insertText('An action long enough to run over one more line of the page. '.repeat(2), 1));
  });
  await pagesDrawn();
  await app.settle();
  expect(await topBlock()).toEqual(before);
  // An Enter in a block further down the view moves the breaks after it only.
  await app.execute(() => {
    const editor = (document.querySelector('.script-editor .ProseMirror') as any).editor;
    const scroller = document.querySelector('.script-view')!.parentElement!;
    const middle = scroller.getBoundingClientRect().top + scroller.clientHeight / 2;
    const { pos } = editor.view.posAtCoords({ left: editor.view.dom.getBoundingClientRect().left + 200, top: middle })!;
    editor.commands.setTextSelection(pos);
    editor.view.focus();
  });
  await app.sendKeys(await app.find('.script-editor .ProseMirror'), '\uE007');
  await pagesDrawn();
  await app.settle();
  expect(await topBlock()).toEqual(before);
}, 120_000);

describe('the script view\'s zoom', () => {
  const scaleDrawn = () =>
    app.execute<{ scale: number; stored: unknown }>(() => ({
      scale: Math.round((document.querySelector('.page-sheet')!.getBoundingClientRect().width / 827) * 1000) / 1000,
      stored: JSON.parse(localStorage.getItem('reelquill_global_settings') ?? '{}').scriptZoom,
    }));

  test('Ctrl+minus, Ctrl+plus, Ctrl+= and Ctrl+0 step the zoom, which the settings remember', async () => {
    await setSettings({ fontSize: 16, scriptZoom: 1 });
    const seen: [string, { scale: number; stored: unknown }][] = [];
    for (const keys of ['ctrl+minus', 'ctrl+minus', 'ctrl+plus', 'ctrl+equal', 'ctrl+equal', 'ctrl+0']) {
      await app.keyboard(keys);
      seen.push([keys, await scaleDrawn()]);
    }
    expect(seen).toEqual([
      ['ctrl+minus', { scale: 0.9, stored: 0.9 }],
      ['ctrl+minus', { scale: 0.8, stored: 0.8 }],
      ['ctrl+plus', { scale: 0.9, stored: 0.9 }],
      ['ctrl+equal', { scale: 1, stored: 1 }],
      ['ctrl+equal', { scale: 1.1, stored: 1.1 }],
      ['ctrl+0', { scale: 1, stored: 1 }],
    ]);
  });

  test('at 800×600 the page fits the width, and clicks and drags land on the characters under the pointer', async () => {
    await setSettings({ fontSize: 16, scriptZoom: 1 });
    await app.setWindowRect({ width: 800, height: 600 });
    try {
      const speech = 'I told you not once but twice that the parcel was wrapped in brown paper and tied with string.';
      await store(app, 'updateScriptContent', {
        type: 'doc',
        content: [
          { type: 'sceneHeading', content: [text('INT. STATION - NIGHT')] },
          { type: 'character', content: [text('MARA')] },
          { type: 'dialogue', content: [text(speech)] },
        ],
      });
      await settledLayout();
      const fit = await app.execute<{ scale: number; page: number[]; area: number[]; overflow: number }>(() => {
        const area = document.querySelector('.content-area')!;
        const page = document.querySelector('.page-sheet')!.getBoundingClientRect();
        const view = area.getBoundingClientRect();
        document.querySelector('.ProseMirror .dialogue')!.scrollIntoView({ block: 'center' });
        return { scale: page.width / 827, page: [page.left, page.right], area: [view.left, view.right], overflow: area.scrollWidth - area.clientWidth };
      });
      expect(fit.scale).toBeLessThan(0.8);
      expect(fit.page[0]).toBeGreaterThan(fit.area[0]!);
      expect(fit.page[1]).toBeLessThan(fit.area[1]!);
      expect(fit.overflow).toBe(0);
      expect((await scaleDrawn()).stored).toBe(1);

      // The middle of the left or right half of the character at `index` of the speech, in window coordinates.
      const pointAt = (index: number, half: 'left' | 'right') =>
        app.execute<{ x: number; y: number }>((i: number, side: string) => {
          const node = document.querySelector('.ProseMirror .dialogue')!.firstChild as Text;
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const r = [...range.getClientRects()].reduce((a, b) => (b.width >= a.width ? b : a)); // see readLayout
          return { x: Math.round(side === 'left' ? r.left + r.width / 4 : r.right - r.width / 4), y: Math.round((r.top + r.bottom) / 2) };
        }, index, half);
      const caret = () => app.execute<number>(() => window.getSelection()!.focusOffset);
      const selected = () => app.execute<string>(() => window.getSelection()!.toString());

      const wrapped = speech.indexOf('wrapped');
      const click = await pointAt(wrapped + 3, 'right');
      await app.actions({ pointer: [{ type: 'pointerMove', ...click }, { type: 'pointerDown' }, { type: 'pointerUp' }] });
      expect(await caret()).toBe(wrapped + 4);

      const from = await pointAt(speech.indexOf('parcel'), 'left');
      const to = await pointAt(speech.indexOf('paper') + 4, 'right');
      await app.actions({
        pointer: [
          { type: 'pause', duration: 600 },
          { type: 'pointerMove', ...from },
          { type: 'pointerDown' },
          { type: 'pointerMove', ...to, duration: 200 },
          { type: 'pointerUp' },
        ],
      });
      expect(await selected()).toBe('parcel was wrapped in brown paper');
    } finally {
      await app.setWindowRect({ width: 1280, height: 800 });
    }
  });
});
