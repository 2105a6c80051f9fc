// @vitest-environment jsdom
import type { Node as PMNode } from '@tiptap/pm/model';
import { EditorState, Plugin, TextSelection, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, EditorView } from '@tiptap/pm/view';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { scriptSchema } from '../extensions';
import { action, blockquote, doc, sceneHeading } from '../testing/builder';
import type { LeafBox } from './boxes';
import type { Measurer } from './measurer';
import { paginationKey, paginationPlugin, relayoutPages } from './paginationPlugin';

// A stand-in for the laid-out editor: one 20 px line per 10 characters, no space between blocks but above a scene
// heading, a 20 px footer. A page then holds 46 lines (106 to 1043), with 17 px to spare.
const lineHeight = 20;
const charsPerLine = 10;

let measured: number[];
let lookups: number;
let view: EditorView;
let pending: (() => void) | null;
// How many break decorations the last layout added and removed.
let drawn: { added: number; removed: number };

const measurer: Measurer = {
  ready: () => true,
  footerHeight: () => 20,
  measureBoxes(view, boxes, from, to) {
    return boxes.slice(from, to).map((box, offset) => {
      const dom = view.nodeDOM(box.pos) as HTMLElement;
      // What is measured holds no spacer; a margin break still drawn is read as the DOM would show it.
      expect(dom.querySelector('.page-break')).toBeNull();
      measured.push(from + offset);
      const count = Math.max(1, Math.ceil(box.node.textContent.length / charsPerLine));
      // A scene heading has 10 px of space above it; a margin break drawn on a box replaces that space.
      const gap = box.node.type.name === 'sceneHeading' ? 10 : 0;
      return { gapBefore: parseFloat(dom.style.marginTop) || gap, padTop: 0, padBottom: 0, lines: Array.from({ length: count }, () => lineHeight) };
    });
  },
  lineStart(_view, box: LeafBox, _metrics, line) {
    lookups++;
    return box.pos + 1 + line * charsPerLine;
  },
};

function flush(): void {
  const run = pending;
  pending = null;
  run?.();
}

function open(start: PMNode, others: Plugin[] = []): void {
  const schedule = (run: () => void) => ((pending = run), () => (pending = null));
  const state = EditorState.create({
    doc: start,
    plugins: [...others, paginationPlugin({ measurer, schedule })],
  });
  view = new EditorView(document.createElement('div'), {
    state,
    dispatchTransaction(tr) {
      const meta = tr.getMeta(paginationKey) as { layout?: { add: unknown[]; remove: unknown[] } } | undefined;
      if (meta?.layout) drawn = { added: meta.layout.add.length, removed: meta.layout.remove.length };
      view.updateState(view.state.apply(tr));
    },
  });
  flush();
}

// Blocks of three lines each.
const actions = (count: number) => Array.from({ length: count }, (_, index) => action(`${index}`.padEnd(30, '.')));

const pageCount = () => paginationKey.getState(view.state)!.pageCount;
const spacers = () => [...view.dom.querySelectorAll<HTMLElement>('.page-break')];
const movedBlocks = () => [...view.dom.children].filter((block) => (block as HTMLElement).style.marginTop !== '');
const blockStart = (index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += view.state.doc.child(i).nodeSize;
  return pos + 1;
};

// Measurements and lookups are counted from the edit on.
function edit(change: (state: EditorState) => Transaction): void {
  measured = [];
  lookups = 0;
  view.dispatch(change(view.state));
  flush();
}

beforeEach(() => {
  measured = [];
  lookups = 0;
  pending = null;
});
afterEach(() => view.destroy());

describe('pagination of a loaded script', () => {
  test('measures every block once and shows the exact page count, sheets and surface height at once', () => {
    open(doc(...actions(60)));
    // 180 lines: breaks before lines 46 and 92 (inside blocks 15 and 30) and 138 (block 46 moves whole).
    expect(measured).toEqual(Array.from({ length: 60 }, (_, index) => index));
    expect(pageCount()).toBe(4);
    expect(view.dom.parentElement!.querySelectorAll('.page-sheet')).toHaveLength(4);
    expect(view.dom.style.minHeight).toBe(`${4 * 1209}px`);
    expect(spacers().map((spacer) => spacer.style.height)).toEqual(['289px', '289px']);
    expect(movedBlocks()).toEqual([view.nodeDOM(blockStart(46) - 1)]);
  });

  // A long script arrives in slices, each appended after the first layout.
  test('blocks appended after the first layout are measured alone, with the breaks of one whole layout', () => {
    open(doc(...actions(20)));
    expect(measured).toHaveLength(20);
    edit((state) => state.tr.insert(state.doc.content.size, actions(60).slice(20)).setMeta('layoutOnly', true));
    expect(measured).toEqual(Array.from({ length: 40 }, (_, index) => 20 + index));
    expect(pageCount()).toBe(4);
    expect(spacers().map((spacer) => spacer.style.height)).toEqual(['289px', '289px']);
    expect(movedBlocks()).toEqual([view.nodeDOM(blockStart(46) - 1)]);
  });
});

describe('drawing', () => {
  // Another plugin's decorations on the same blocks: a class on a block, a highlight inside one, a mark at a block's start.
  const highlights = new Plugin({
    props: {
      decorations: (state) => {
        const decorations: Decoration[] = [];
        state.doc.forEach((block, pos, index) => {
          if (index % 5 === 0) decorations.push(Decoration.node(pos, pos + block.nodeSize, { class: 'other' }));
          if (index % 3 === 0) decorations.push(Decoration.inline(pos + 1, pos + 4, { class: 'found' }));
        });
        return DecorationSet.create(state.doc, decorations);
      },
    },
  });

  test.each<[string, Plugin[]]>([['alone', []], ['beside another plugin\'s decorations', [highlights]]])(
    'margins, spacers and every other decoration are drawn, %s, and stay right after edits',
    (_name, others) => {
      open(doc(...actions(60)), others);
      const check = () => {
        expect(spacers().map((spacer) => spacer.style.height)).toEqual(['289px', '289px']);
        expect(movedBlocks()).toEqual([view.nodeDOM(blockStart(46) - 1)]);
        if (!others.length) return;
        const blocks = [...view.dom.children];
        expect(blocks.filter((block) => block.classList.contains('other'))).toHaveLength(12);
        expect(view.dom.querySelectorAll('.found')).toHaveLength(20);
      };
      check();
      edit((state) => state.tr.insertText('!', blockStart(5) + 25, blockStart(5) + 26));
      check();
      edit((state) => state.tr.insertText('!', blockStart(40) + 25, blockStart(40) + 26));
      check();
    },
  );

  test('a block inside a quote that starts a page gets its margin', () => {
    open(doc(...actions(46), blockquote(action('q'.repeat(30))), ...actions(5)));
    // 138 lines fill three pages, so the quoted block moves whole to the fourth.
    const quoted = view.dom.querySelector('blockquote > *') as HTMLElement;
    expect(quoted.style.marginTop).not.toBe('');
  });
});

describe('after an edit', () => {
  test('only the changed block and the one after it are measured again', () => {
    open(doc(...actions(60)));
    edit((state) => state.tr.insertText('more text', blockStart(20)));
    expect(measured).toEqual([20, 21]);
  });

  test('an edit that moves no break draws nothing, and a later edit elsewhere measures only its own blocks', () => {
    open(doc(...actions(60)));
    drawn = { added: -1, removed: -1 };
    edit((state) => state.tr.insertText('!', blockStart(5) + 25, blockStart(5) + 26));
    expect(measured).toEqual([5, 6]);
    expect(drawn).toEqual({ added: -1, removed: -1 });
    edit((state) => state.tr.insertText('!', blockStart(50) + 25, blockStart(50) + 26));
    expect(measured).toEqual([50, 51]);
  });

  test('a new page keeps the breaks that follow as they are drawn, without looking up their lines again', () => {
    open(doc(...actions(60)));
    const before = spacers();
    // Exactly one page more in front: every later break keeps its place on its page.
    edit((state) => state.tr.insert(0, action('x'.repeat(46 * charsPerLine))));
    expect(measured).toEqual([0, 1]);
    expect(pageCount()).toBe(5);
    expect(spacers()).toEqual(before);
    expect(lookups).toBe(0);
    expect(movedBlocks()).toHaveLength(2);
    expect(drawn).toEqual({ added: 1, removed: 0 });
  });

  test('typing past the last page adds a page, and deleting the overflow takes it away', () => {
    open(doc(...actions(15), action('<a>')));
    expect(pageCount()).toBe(1);
    const start = blockStart(15);
    edit((state) => state.tr.insertText('y'.repeat(20), start));
    expect(pageCount()).toBe(2);
    expect(spacers()).toHaveLength(1);
    edit((state) => state.tr.delete(start + 10, start + 20));
    expect(pageCount()).toBe(1);
    expect(spacers()).toHaveLength(0);
  });

  test('the breaks of a block being typed in are gone before it is measured, and come back where they belong', () => {
    open(doc(...actions(15), action('z'.repeat(30))));
    const start = blockStart(15);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, start + 5)));
    edit((state) => state.tr.insertText('z'));
    expect(measured).toEqual([15]);
    expect(spacers()).toHaveLength(1);
  });

  // Block 46 starts page 4 with a margin; block 45 ends page 3.
  test.each<[string, (state: EditorState) => Transaction, { added: number; removed: number }]>([
    ['typing in the block that starts a page keeps its margin: nothing is drawn', (state) => state.tr.insertText('!', blockStart(46) + 5, blockStart(46) + 6), { added: -1, removed: -1 }],
    ['typing a line more there keeps it too', (state) => state.tr.insertText('y'.repeat(10), blockStart(46) + 3), { added: -1, removed: -1 }],
    ['shortening the block before lets the next page start inside it', (state) => state.tr.delete(blockStart(45), blockStart(45) + 20), { added: 1, removed: 1 }],
    ['splitting it takes the margin away while it is measured', (state) => state.tr.split(blockStart(46) + 10), { added: 1, removed: 0 }],
    // Page 2 keeps its lines, so only its last break moves; page 3 starts where it did and the rest stays as drawn.
    ['space above a block, taken from its page\'s spare room, moves that page\'s break only', (state) => state.tr.setNodeMarkup(blockStart(20) - 1, scriptSchema.nodes.sceneHeading), { added: 1, removed: 1 }],
    ['the same with the block split in two, every later block one further on', (state) => state.tr.replaceWith(blockStart(20) - 1, blockStart(21) - 1, [action('a'.repeat(20)), sceneHeading('h')]), { added: 1, removed: 1 }],
  ])('%s, as a full layout would draw it', (_name, change, expected) => {
    open(doc(...actions(60)));
    drawn = { added: -1, removed: -1 };
    edit(change);
    expect(drawn).toEqual(expected);
    const pages = { spacers: spacers().map((spacer) => spacer.style.height), margins: movedBlocks().map((block) => (block as HTMLElement).style.marginTop) };
    relayoutPages(view);
    flush();
    expect({ spacers: spacers().map((spacer) => spacer.style.height), margins: movedBlocks().map((block) => (block as HTMLElement).style.marginTop) }).toEqual(pages);
  });

  // Each edit starts from what the one before left: the flow points kept for later boxes and the breaks drawn.
  test('a run of edits, some rejoining the pages drawn before, is drawn after each as a full layout would draw it', () => {
    const pages = () => ({
      count: pageCount(),
      breaks: [...view.dom.children].flatMap((block, index) => [
        ...((block as HTMLElement).style.marginTop ? [`${index} margin ${(block as HTMLElement).style.marginTop}`] : []),
        ...[...block.querySelectorAll<HTMLElement>('.page-break')].map((spacer) => `${index} spacer ${spacer.style.height}`),
      ]),
    });
    const heading = scriptSchema.nodes.sceneHeading;
    const steps: ((state: EditorState) => Transaction)[] = [
      (state) => state.tr.setNodeMarkup(blockStart(20) - 1, heading),
      (state) => state.tr.split(blockStart(40) + 10),
      (state) => state.tr.insertText('!', blockStart(50) + 3, blockStart(50) + 4),
      (state) => state.tr.insertText('y'.repeat(10), blockStart(5)),
      (state) => state.tr.join(blockStart(31) - 1),
      (state) => state.tr.setNodeMarkup(blockStart(33) - 1, heading),
      (state) => state.tr.delete(blockStart(8), blockStart(8) + 10),
      (state) => state.tr.insertText('!', blockStart(55) + 3, blockStart(55) + 4),
    ];
    open(doc(...actions(60)));
    const seen = steps.map((step) => {
      edit(step);
      return { doc: view.state.doc, drawn: pages() };
    });
    for (const { doc: after, drawn: incremental } of seen) {
      view.destroy();
      open(after);
      expect(pages()).toEqual(incremental);
    }
  });

  test('a relayout (new font size) drops every break and measures the whole script again', () => {
    open(doc(...actions(60)));
    measured = [];
    relayoutPages(view);
    expect(spacers()).toHaveLength(0);
    flush();
    expect(measured).toEqual(Array.from({ length: 60 }, (_, index) => index));
    expect(spacers()).toHaveLength(2);
  });
});
