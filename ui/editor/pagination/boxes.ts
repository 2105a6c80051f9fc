// The blocks pagination measures: text blocks and leaf blocks, wherever they sit in lists and quotes.
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import { replaceRange } from './replaceRange';

export interface LeafBox {
  pos: number;
  end: number;
  node: PMNode;
}

export function isLeafBox(node: PMNode): boolean {
  return node.isTextblock || (node.isBlock && node.isLeaf);
}

export function leafBoxes(doc: PMNode): LeafBox[] {
  const boxes: LeafBox[] = [];
  doc.descendants((node, pos) => collectBoxes(node, pos, boxes));
  return boxes;
}

function collectBoxes(node: PMNode, pos: number, into: LeafBox[]): boolean {
  if (!isLeafBox(node)) return true;
  into.push({ pos, end: pos + node.nodeSize, node });
  return false;
}

// Turns `boxes`, those of `before`, into those of `doc` in place. Outside the top-level blocks that are not the very
// same nodes in both they stay (moved by the change in size before them), so an edit in a long script costs a few
// writes rather than a walk through every block and a copy of every box.
export function moveLeafBoxes(boxes: LeafBox[], before: PMNode, doc: PMNode): void {
  if (before === doc) return;
  const { head, start, tail, endA, endB } = sameEnds(before.content, doc.content);
  const firstAt = (pos: number) => {
    if (boxes.length === 0) return 0;
    const index = boxIndexAt(boxes, pos);
    return boxes[index]!.pos >= pos ? index : index + 1;
  };
  const from = firstAt(start);
  const to = firstAt(endA);
  const shift = endB - endA;
  if (shift !== 0) {
    for (let index = to; index < boxes.length; index++) {
      boxes[index]!.pos += shift;
      boxes[index]!.end += shift;
    }
  }
  const changed: LeafBox[] = [];
  for (let index = head, pos = start; index < doc.childCount - tail; pos += doc.child(index++).nodeSize) {
    const child = doc.child(index);
    if (collectBoxes(child, pos, changed)) child.descendants((node, at) => collectBoxes(node, pos + 1 + at, changed));
  }
  replaceRange(boxes, from, to, changed);
}

// Index of the box holding `pos`, or of the last box starting before it.
export function boxIndexAt(boxes: readonly LeafBox[], pos: number): number {
  let low = 0;
  let high = boxes.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (boxes[mid]!.pos <= pos) low = mid;
    else high = mid - 1;
  }
  return low;
}

// A top-level block of a document and the position it starts at.
export interface TopChild {
  index: number;
  start: number;
}

// The top-level block holding `pos`, or the one starting at it (`index` is the child count at the end), walking
// forward from `known` when it lies at or before `pos`: a long script has thousands, and an edit knows its own.
function childAt(doc: PMNode, pos: number, known?: TopChild): TopChild {
  let { index, start } = known && known.start <= pos ? known : { index: 0, start: 0 };
  while (index < doc.childCount && start + doc.child(index).nodeSize <= pos) start += doc.child(index++).nodeSize;
  return { index, start };
}

function boxStartAround(doc: PMNode, pos: number, known?: TopChild): number {
  const { index, start } = childAt(doc, pos, known);
  if (index >= doc.childCount || pos === start) return pos;
  const child = doc.child(index);
  if (isLeafBox(child)) return start;
  // Resolved within the block, whose own depth 0 is its depth 1 in the document.
  const $pos = child.resolve(pos - start - 1);
  for (let depth = $pos.depth; depth > 0; depth--) if (isLeafBox($pos.node(depth))) return start + 1 + $pos.before(depth);
  return pos;
}

// The end of the first box starting at or after `pos`: that box's distance to the one before may have changed.
function nextBoxEnd(doc: PMNode, pos: number, known?: TopChild): number {
  let { index, start } = childAt(doc, pos, known);
  for (; index < doc.childCount; start += doc.child(index++).nodeSize) {
    const child = doc.child(index);
    if (isLeafBox(child)) {
      if (start >= pos) return start + child.nodeSize;
      continue;
    }
    let end = -1;
    child.nodesBetween(Math.max(0, pos - start - 1), child.content.size, (node, at) => {
      if (end >= 0) return false;
      if (!isLeafBox(node)) return true;
      if (start + 1 + at >= pos) end = start + 1 + at + node.nodeSize;
      return false;
    });
    if (end >= 0) return end;
  }
  return doc.content.size;
}

export interface DocRange {
  from: number;
  to: number;
}

// Whole boxes whose own layout a change of [from, to] can alter: those it touches and the box right after it.
// `known`, a top-level block of `doc` at or before the range, saves walking the blocks before it.
export function boxRangeAround(doc: PMNode, range: DocRange, known?: TopChild): DocRange {
  return { from: boxStartAround(doc, range.from, known), to: nextBoxEnd(doc, range.to, known) };
}

// The top-level blocks two documents share as the very same nodes: `head` of them at the start (ending at `start`)
// and `tail` at the end (starting at `endA` in the old one and `endB` in the new).
function sameEnds(a: Fragment, b: Fragment): { head: number; start: number; tail: number; endA: number; endB: number } {
  const shorter = Math.min(a.childCount, b.childCount);
  let head = 0;
  let start = 0;
  while (head < shorter && a.child(head) === b.child(head)) start += a.child(head++).nodeSize;
  let tail = 0;
  let endA = a.size;
  let endB = b.size;
  while (tail < shorter - head && a.child(a.childCount - 1 - tail) === b.child(b.childCount - 1 - tail)) {
    const size = a.child(a.childCount - 1 - tail).nodeSize;
    endA -= size;
    endB -= size;
    tail++;
  }
  return { head, start, tail, endA, endB };
}

// Where two documents differ: from `from` to `endA` in the old one and to `endB` in the new one (the ends may lie
// before `from` where the change repeats what is next to it). `first` is the first top-level block that is not the
// very same node in both, at the same place in each.
export interface DocChange {
  from: number;
  endA: number;
  endB: number;
  first: TopChild;
  // Top-level blocks from `first` on that differ, in the old document and in the new.
  countA: number;
  countB: number;
}

// An edit leaves all but a few of the top-level blocks as the very same nodes: those are passed over from both ends
// by identity, and only the blocks between are compared.
export function docChange(before: PMNode, after: PMNode): DocChange | null {
  const a = before.content;
  const b = after.content;
  const { head, start, tail, endA, endB } = sameEnds(a, b);
  const span = (fragment: Fragment) => {
    const nodes: PMNode[] = [];
    for (let index = head; index < fragment.childCount - tail; index++) nodes.push(fragment.child(index));
    return Fragment.fromArray(nodes);
  };
  const spanA = span(a);
  const spanB = span(b);
  const from = spanA.findDiffStart(spanB, start);
  if (from == null) return null;
  const end = spanA.findDiffEnd(spanB, endA, endB) ?? { a: endA, b: endB };
  return { from, endA: end.a, endB: end.b, first: { index: head, start }, countA: spanA.childCount, countB: spanB.childCount };
}

// What differs between two documents, in positions of the new one.
export function changedRange(change: DocChange): DocRange {
  return { from: change.from, to: Math.max(change.from, change.endB) };
}

// Whether every difference between two documents lies within the text of one text block (typing, deleting inside a
// line): no block was added, removed or given another type, so the gaps between blocks are as they were.
export function editWithinTextblock(before: PMNode, after: PMNode, change: DocChange): boolean {
  const { from, first } = change;
  const inOneTextblock = (doc: PMNode, end: number) => {
    const [low, high] = [Math.min(from, end), Math.max(from, end)];
    // Both inside the one block that changed: resolved within it rather than through every block before it.
    if (change.countA === 1 && change.countB === 1 && low > first.start && high < first.start + doc.child(first.index).nodeSize) {
      const block = doc.child(first.index);
      const $low = block.resolve(low - first.start - 1);
      return $low.parent.isTextblock && $low.sameParent(block.resolve(high - first.start - 1));
    }
    const $low = doc.resolve(low);
    return $low.parent.isTextblock && $low.sameParent(doc.resolve(high));
  };
  return inOneTextblock(before, change.endA) && inOneTextblock(after, change.endB);
}
