// @vitest-environment jsdom
import type { Node as PMNode } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { describe, expect, test } from 'vitest';
import { action, blockquote, character, dialogue, doc, hr, li, p, sceneHeading, ul } from '../testing/builder';
import { boxRangeAround, changedRange, docChange, editWithinTextblock, isLeafBox, leafBoxes, moveLeafBoxes, type DocRange } from './boxes';

// The same questions answered the plain way, through positions resolved in the whole document.
const reference = {
  changed(before: PMNode, after: PMNode): DocRange | null {
    const from = before.content.findDiffStart(after.content);
    if (from == null) return null;
    const end = before.content.findDiffEnd(after.content);
    return { from, to: Math.max(from, end ? end.b : after.content.size) };
  },
  within(before: PMNode, after: PMNode): boolean {
    const from = before.content.findDiffStart(after.content);
    const end = before.content.findDiffEnd(after.content);
    if (from == null || !end) return false;
    const inOne = (d: PMNode, a: number, b: number) => {
      const $a = d.resolve(Math.min(a, b));
      return $a.parent.isTextblock && $a.sameParent(d.resolve(Math.max(a, b)));
    };
    return inOne(before, from, end.a) && inOne(after, from, end.b);
  },
  around(d: PMNode, range: DocRange): DocRange {
    const $pos = d.resolve(range.from);
    let from = range.from;
    for (let depth = $pos.depth; depth > 0; depth--) if (isLeafBox($pos.node(depth))) { from = $pos.before(depth); break; }
    let to = -1;
    d.nodesBetween(range.to, d.content.size, (node, at) => {
      if (to >= 0) return false;
      if (!isLeafBox(node)) return true;
      if (at >= range.to) to = at + node.nodeSize;
      return false;
    });
    return { from, to: to >= 0 ? to : d.content.size };
  },
};

const start = doc(
  sceneHeading('INT. ROOM - NIGHT'),
  action('Rain on the glass.'),
  character('ANNA'),
  dialogue('Again.'),
  blockquote(p('Quoted one.'), p('Quoted two.')),
  ul(li(p('Item.'))),
  action('Rain on the glass.'),
  hr(),
  action('Last.'),
);
const startOf = (d: PMNode, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += d.child(i).nodeSize;
  return pos;
};

describe('what an edit changed, and the boxes after it, found from the blocks it touched', () => {
  const state = EditorState.create({ doc: start });
  test.each<[string, (tr: Transaction) => Transaction, DocRange?]>([
    ['a letter typed inside a block', (tr) => tr.insertText('x', startOf(start, 1) + 5)],
    ['a letter typed at the start of the first block', (tr) => tr.insertText('x', 1)],
    ['a letter typed at the end of the last block', (tr) => tr.insertText('x', start.content.size - 1)],
    ['a letter repeating the one before it', (tr) => tr.insertText('a', startOf(start, 2) + 3)],
    ['a letter typed in a quote', (tr) => tr.insertText('x', startOf(start, 4) + 3)],
    ['a letter typed in a list item', (tr) => tr.insertText('x', startOf(start, 5) + 4)],
    ['a letter deleted', (tr) => tr.delete(startOf(start, 3) + 2, startOf(start, 3) + 3)],
    ['a block split', (tr) => tr.split(startOf(start, 1) + 5)],
    ['two blocks joined', (tr) => tr.join(startOf(start, 3))],
    ['a block given another type', (tr) => tr.setNodeMarkup(startOf(start, 2), start.type.schema.nodes.action)],
    // The plain way's ends run back past the start here and leave the range empty; the inserted block is the change.
    ['a block equal to its neighbour inserted after it', (tr) => tr.insert(startOf(start, 7), action('Rain on the glass.')), { from: startOf(start, 7), to: startOf(start, 7) + 20 }],
    ['a whole block deleted', (tr) => tr.delete(startOf(start, 2), startOf(start, 3))],
    ['the rule taken out', (tr) => tr.delete(startOf(start, 7), startOf(start, 8))],
    ['text across two blocks replaced', (tr) => tr.insertText('zz', startOf(start, 1) + 3, startOf(start, 2) + 2)],
    ['a block replaced by an equal one', (tr) => tr.replaceWith(startOf(start, 6), startOf(start, 7), action('Rain on the glass.'))],
  ])('%s', (_name, edit, range) => {
    const after = edit(state.tr).doc;
    const change = docChange(start, after);
    const expected = range ?? reference.changed(start, after);
    const boxes = leafBoxes(start);
    moveLeafBoxes(boxes, start, after);
    expect(boxes).toEqual(leafBoxes(after));
    expect(change && changedRange(change)).toEqual(expected);
    if (!change || !expected) return;
    expect(editWithinTextblock(start, after, change)).toBe(reference.within(start, after));
    expect(boxRangeAround(after, expected, change.first)).toEqual(reference.around(after, expected));
    for (let pos = 0; pos <= after.content.size; pos++) {
      const range = { from: pos, to: Math.min(after.content.size, pos + 3) };
      expect(boxRangeAround(after, range, pos >= change.first.start ? change.first : undefined)).toEqual(reference.around(after, range));
    }
  });
});
