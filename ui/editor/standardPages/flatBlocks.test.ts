// @vitest-environment jsdom
import { describe, expect, test } from 'vitest';
import { scriptSchema } from '../extensions';
import { flattenBlocks, lineStarts, printedPositions } from './flatBlocks';

const text = (value: string) => ({ type: 'text', text: value });
const block = (type: string, ...content: unknown[]) => ({ type, ...(content.length ? { content } : {}) });
const para = (value: string) => block('paragraph', text(value));
const item = (...content: unknown[]) => block('listItem', ...content);
const docOf = (...content: unknown[]) => scriptSchema.nodeFromJSON({ type: 'doc', content });

describe('flattenBlocks numbers the blocks as the layout engine does', () => {
  test.each([
    ['text blocks, an empty one and a rule', [block('sceneHeading', text('INT. A')), block('action'), block('horizontalRule')], [
      ['sceneHeading', 'INT. A', '', 0],
      ['action', '', '', 0],
      ['horizontalRule', '', '', 0],
    ]],
    ['a quote gives its blocks', [block('blockquote', para('one'), para('two')), para('after')], [
      ['paragraph', 'one', '', 0],
      ['paragraph', 'two', '', 0],
      ['paragraph', 'after', '', 0],
    ]],
    ['list items with markers, from the list start; the blocks after a marker are set in by it', [
      { type: 'orderedList', attrs: { start: 9 }, content: [item(para('nine'), para('more')), item(para('ten'))] },
    ], [
      ['paragraph', 'nine', '9. ', 0],
      ['paragraph', 'more', '', 3],
      ['paragraph', 'ten', '10. ', 0],
    ]],
    ['a nested list under its item text', [block('bulletList', item(para('top'), block('bulletList', item(para('inner')))))], [
      ['paragraph', 'top', '- ', 0],
      ['paragraph', 'inner', '- ', 2],
    ]],
  ])('%s', (_, content, expected) => {
    const doc = docOf(...content);
    const blocks = flattenBlocks(doc);
    expect(blocks.map((b) => [b.node.type.name, b.node.textContent, b.marker, b.indent])).toEqual(expected);
    // Each position is the one before the block's node.
    for (const b of blocks) expect(doc.nodeAt(b.pos)).toBe(b.node);
  });
});

describe('printedPositions maps characters of the printed text back into the document', () => {
  const mention = { type: 'mention', attrs: { id: 'x', label: 'Ana Maria' } };
  test.each([
    // [what, block, printed offsets, offsets into the block's content (pos - block start - 1)]
    ['plain text', block('action', text('one two three')), [0, 4, 8], [0, 4, 8]],
    ['a mention prints its label: inside it maps to the mention, after it past it', block('action', text('Meet '), mention, text(' now')), [5, 9, 15], [5, 5, 7]],
    ['a hard break is one character', block('action', text('a'), { type: 'hardBreak' }, text('b')), [2], [2]],
    ['a character outside the basic plane is one character, two code units', block('action', text('\u{1F600} ab')), [2], [3]],
    ['a capital ß prints as SS in headings', block('sceneHeading', text('straße x')), [8], [7]],
    ['control characters print as nothing, tabs as a space', block('action', text('a\u0001\tb')), [2], [3]],
    ['past the end: the block end', block('action', text('ab')), [5], [2]],
  ])('%s', (_, node, offsets, expected) => {
    const doc = docOf(para('before'), node);
    const flat = flattenBlocks(doc)[1]!;
    expect(printedPositions(flat, offsets).map((pos) => pos - flat.pos - 1)).toEqual(expected);
  });
});

describe('lineStarts wraps as the layout engine does', () => {
  test.each([
    ['short', 'one two', 10, [0]],
    ['exactly full, then a space', 'aaaaa bbbbb', 5, [0, 6]],
    ['at the last space that lets the line hold', 'aaa bbb ccc ddd', 8, [0, 8]],
    ['spaces at the break belong to neither line', 'aaa    bbb', 5, [0, 7]],
    ['a word longer than a line is cut where the line is full', 'aa bbbbbbbbbbbb', 5, [0, 3, 8, 13]],
  ])('%s', (_, text, columns, expected) => {
    expect(lineStarts(text, columns)).toEqual(expected);
  });
});
