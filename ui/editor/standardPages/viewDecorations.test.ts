// @vitest-environment jsdom
import type { Decoration } from '@tiptap/pm/view';
import { describe, expect, test } from 'vitest';
import { scriptSchema } from '../extensions';
import { flattenBlocks } from './flatBlocks';
import { buildViewDecorations, changedPages, gapSpec, pagesRegion, type StandardViewAnswer } from './viewDecorations';

const text = (value: string) => ({ type: 'text', text: value });
const block = (type: string, value: string) => ({ type, content: [text(value)] });

// A heading, action of two lines with a hyphen (where the browser may break too), plain action of two lines, a cue
// and dialogue that goes on overleaf after "Two." (character 5). The second action has two blank lines before it.
const doc = scriptSchema.nodeFromJSON({
  type: 'doc',
  content: [
    block('sceneHeading', 'int. room - day'),
    block('action', `${'a'.repeat(40)} ${'b'.repeat(20)}-${'b'.repeat(19)}`),
    block('action', `${'a'.repeat(40)} ${'b'.repeat(40)}`),
    block('character', 'ana'),
    block('dialogue', 'One. Two. Three.'),
  ],
});
const blocks = flattenBlocks(doc);
const answer: StandardViewAnswer = {
  pages: [
    { number: 1, runs: [[0, 0, 0], [1, 2, 0, 41], [2, 6, 0, 41], [3, 9, 0], [4, 10, 0]], more: 11 },
    { number: 2, runs: [[4, 1, 5]], cont: "ANA (CONT'D)" },
  ],
};

// Each decoration as [kind, position in its block's text or "node", what it draws].
function describeAll(decorations: Decoration[]) {
  return decorations.map((decoration) => {
    const index = blocks.findIndex((b) => decoration.from >= b.pos && decoration.from < b.pos + b.node.nodeSize);
    const where = `${index}@${decoration.from - blocks[index]!.pos - 1}`;
    if (decoration.spec.standardBlock) return ['node', index, (decoration as any).type.attrs];
    const gap = gapSpec(decoration);
    if (gap) return ['gap', where, gap.height, gap.moreTop, gap.cont, Math.round(gap.cueShift * 10) / 10];
    return [decoration.spec.key === 'standard-contd' ? 'contd' : 'wrap', where];
  });
}

describe('the decorations of a host answer', () => {
  test('line starts the browser would not make, blank lines the style sheet does not give, the page gap with (MORE) and the cue', () => {
    expect(describeAll(buildViewDecorations(doc, answer, 'letter', false, blocks))).toEqual([
      ['wrap', '1@41'],
      // 43 rows left on page 1, its 96 px bottom margin, the 40 px gap, page 2's top margin and its CONT'D row.
      ['gap', '4@5', 43 * 16 + 96 + 40 + 96 + 16, 0, "ANA (CONT'D)", 115.2],
      ['node', 0, { style: 'margin-top: 0px' }],
      ['node', 2, { style: 'margin-top: 32px' }],
    ]);
  });

  test('A4 keeps the rows and grows the bottom margin; scene numbers count the headings', () => {
    const decorations = describeAll(buildViewDecorations(doc, answer, 'a4', true, blocks));
    expect(decorations[1]![2]).toBeCloseTo(43 * 16 + (841.89 / 72) * 96 - 96 - 54 * 16 + 40 + 96 + 16, 6);
    expect(decorations).toContainEqual(['node', 0, { style: 'margin-top: 0px', 'data-scene': '1' }]);
  });

  test('a range of pages draws only them, its gap read from the page before', () => {
    expect(describeAll(buildViewDecorations(doc, answer, 'letter', false, blocks, { from: 1, to: 1 }))).toEqual([
      ['gap', '4@5', 43 * 16 + 96 + 40 + 96 + 16, 0, "ANA (CONT'D)", 115.2],
    ]);
    expect(pagesRegion(doc, answer, blocks, { from: 1, to: 1 })).toEqual({ from: blocks[4]!.pos, to: doc.content.size });
  });

  test("the engine's added (CONT'D) is drawn after the cue's own text; a cue the document does not have gets none", () => {
    const contd = { pages: [{ ...answer.pages[0]!, contd: [3, 9] }, answer.pages[1]!] };
    const decorations = buildViewDecorations(doc, contd, 'letter', false, blocks);
    expect(describeAll(decorations)).toContainEqual(['contd', '3@3']);
    expect(decorations.filter((d) => d.spec.key === 'standard-contd')).toHaveLength(1);
    expect(changedPages(answer, contd, blocks.length, blocks.length)).toEqual({ from: 0, to: 1 });
  });

  test('blocks the document does not have are left out', () => {
    const stale = { pages: [{ number: 1, runs: [[0, 0, 0], [9, 2, 0, 5]] }] };
    expect(describeAll(buildViewDecorations(doc, stale, 'letter', false, blocks))).toEqual([['node', 0, { style: 'margin-top: 0px' }]]);
  });
});

describe('changedPages: what an edit changes', () => {
  const page = (number: number, ...runs: number[][]) => ({ number, runs });
  const last = { pages: [page(1, [0, 0, 0]), page(2, [1, 0, 0, 60]), page(3, [2, 0, 0]), page(4, [3, 0, 0])] };
  test.each([
    ['nothing', last, 4, null],
    ['a line more on page 2: page 2, and page 3 for its gap', { pages: [last.pages[0]!, page(2, [1, 0, 0, 61]), ...last.pages.slice(2)] }, 4, { from: 1, to: 2 }],
    ['a block inserted on page 1: the pages after it the same but for their numbers', {
      pages: [page(1, [0, 0, 0], [1, 2, 0]), page(2, [2, 0, 0, 60]), page(3, [3, 0, 0]), page(4, [4, 0, 0])],
    }, 5, { from: 0, to: 1 }],
    ['a page that goes on from the page before takes it in', {
      pages: [last.pages[0]!, last.pages[1]!, page(3, [1, 0, 70]), page(4, [2, 0, 0]), page(5, [3, 0, 0])],
    }, 4, { from: 1, to: 3 }],
  ])('%s', (_, next, blocksNow, expected) => {
    expect(changedPages(last, next, 4, blocksNow)).toEqual(expected);
  });
});
