// The blocks pagination measures: text blocks and leaf blocks, wherever they sit in lists and quotes.
import type { Node as PMNode } from '@tiptap/pm/model';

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
  doc.descendants((node, pos) => {
    if (!isLeafBox(node)) return true;
    boxes.push({ pos, end: pos + node.nodeSize, node });
    return false;
  });
  return boxes;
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

function boxStartAround(doc: PMNode, pos: number): number {
  const $pos = doc.resolve(pos);
  for (let depth = $pos.depth; depth > 0; depth--) if (isLeafBox($pos.node(depth))) return $pos.before(depth);
  return pos;
}

// The end of the first box starting at or after `pos`: that box's distance to the one before may have changed.
function nextBoxEnd(doc: PMNode, pos: number): number {
  let end = -1;
  doc.nodesBetween(pos, doc.content.size, (node, at) => {
    if (end >= 0) return false;
    if (!isLeafBox(node)) return true;
    if (at >= pos) end = at + node.nodeSize;
    return false;
  });
  return end >= 0 ? end : doc.content.size;
}

export interface DocRange {
  from: number;
  to: number;
}

// Whole boxes whose own layout a change of [from, to] can alter: those it touches and the box right after it.
export function boxRangeAround(doc: PMNode, range: DocRange): DocRange {
  return { from: boxStartAround(doc, range.from), to: nextBoxEnd(doc, range.to) };
}

// What differs between two documents, in positions of the new one; null when nothing does.
export function changedRange(before: PMNode, after: PMNode): DocRange | null {
  const from = before.content.findDiffStart(after.content);
  if (from == null) return null;
  const end = before.content.findDiffEnd(after.content);
  return { from, to: Math.max(from, end ? end.b : after.content.size) };
}

// Whether every difference between two documents lies within the text of one text block (typing, deleting inside a
// line): no block was added, removed or given another type, so the gaps between blocks are as they were.
export function editWithinTextblock(before: PMNode, after: PMNode): boolean {
  const from = before.content.findDiffStart(after.content);
  const end = before.content.findDiffEnd(after.content);
  if (from == null || !end) return false;
  const inOneTextblock = (doc: PMNode, a: number, b: number) => {
    const $a = doc.resolve(Math.min(a, b));
    return $a.parent.isTextblock && $a.sameParent(doc.resolve(Math.max(a, b)));
  };
  return inOneTextblock(before, from, end.a) && inOneTextblock(after, from, end.b);
}
