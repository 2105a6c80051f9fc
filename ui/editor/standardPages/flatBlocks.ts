// The script's blocks as the layout engine numbers them: lists, list items, quotes and other containers
// give the blocks inside them, each text block (or leaf block, or empty container) counts once, in reading order.
import type { Node as PMNode } from '@tiptap/pm/model';
import { capitalTypes } from './standardGeometry';

export interface FlatBlock {
  node: PMNode;
  // The position before the node.
  pos: number;
  // A list item's first block carries its marker ("1. ", "- "); blocks of a list are set in by `indent` columns.
  marker: string;
  indent: number;
  // The node before it in the same parent, if any: what the page's style rules see as its neighbour.
  previous: PMNode | null;
}

// Containers nested deeper than this are read by the engine as one block.
const maxDepth = 48;
const maxIndent = 24;

interface Place {
  indent: number;
  marker: string;
}

export function flattenBlocks(doc: PMNode): FlatBlock[] {
  const out: FlatBlock[] = [];
  const emit = (node: PMNode, pos: number, at: Place, previous: PMNode | null) => {
    out.push({ node, pos, marker: at.marker, indent: at.indent, previous });
    at.indent = Math.min(at.indent + at.marker.length, maxIndent);
    at.marker = '';
  };
  const visit = (node: PMNode, pos: number, at: Place, depth: number, previous: PMNode | null) => {
    if (node.isTextblock || node.isLeaf || node.childCount === 0 || depth >= maxDepth) return emit(node, pos, at, previous);
    const list = node.type.name === 'orderedList' || node.type.name === 'bulletList';
    const ordered = node.type.name === 'orderedList';
    let number = ordered ? listStart(node) : 0;
    node.forEach((child, offset, index) => {
      const before = index > 0 ? node.child(index - 1) : null;
      if (!list) return visit(child, pos + 1 + offset, at, depth + 1, before);
      // A list item takes the marker its list was waiting to give, before its own.
      const outer = at.marker;
      at.marker = '';
      const inside: Place = { indent: at.indent, marker: outer + (ordered ? `${number++}. ` : '- ') };
      at.indent = Math.min(at.indent + outer.length, maxIndent);
      visit(child, pos + 1 + offset, inside, depth + 1, before);
    });
  };
  doc.forEach((child, offset, index) => visit(child, offset, { indent: 0, marker: '' }, 0, index > 0 ? doc.child(index - 1) : null));
  return out;
}

function listStart(list: PMNode): number {
  const start: unknown = list.attrs.start;
  return typeof start === 'number' && Number.isFinite(start) ? Math.trunc(start) : 1;
}

// How many characters of the printed text one character typed gives: tabs print as spaces, other control
// characters not at all, and a capital ß is "SS".
function printedLength(char: string, capitals: boolean): number {
  const code = char.codePointAt(0)!;
  if (code === 0x09 || code === 0x0a) return 1;
  if (code < 0x20 || (code >= 0x7f && code < 0xa0)) return 0;
  return capitals && code === 0xdf ? 2 : 1;
}

// The document positions where the given characters of the block's printed text lie (`offsets` ascending).
// A character inside a mention's label lies at the mention; one past the end, at the block's end.
export function printedPositions(block: FlatBlock, offsets: readonly number[]): number[] {
  const result: number[] = [];
  const { node } = block;
  if (!node.isTextblock) return offsets.map(() => block.pos + 1);
  const capitals = capitalTypes.has(node.type.name);
  let next = 0;
  let printed = 0;
  const reach = (length: number, pos: (within: number) => number) => {
    while (next < offsets.length && offsets[next]! < printed + length) result.push(pos(offsets[next++]! - printed));
    printed += length;
  };
  let lastWasCR = false;
  node.forEach((child, offset) => {
    const start = block.pos + 1 + offset;
    if (child.isText) {
      let unit = 0;
      for (const char of child.text!) {
        const here = start + unit;
        unit += char.length;
        // "\r\n" prints as one line break.
        const length = lastWasCR && char === '\n' ? 0 : printedLength(char === '\r' ? '\n' : char, capitals);
        lastWasCR = char === '\r';
        if (length > 0) reach(length, () => here);
      }
      return;
    }
    lastWasCR = false;
    if (child.type.name === 'hardBreak') reach(1, () => start);
    else if (child.type.name === 'mention') {
      const label = String(child.attrs.label ?? child.attrs.id ?? '');
      let length = 0;
      for (const char of label) length += printedLength(char, capitals);
      reach(length, () => start);
    }
  });
  const end = block.pos + node.nodeSize - 1;
  while (next < offsets.length) result.push(end), next++;
  return result;
}

// Text the browser breaks only at spaces, as the layout engine does: letters of the Latin alphabets, digits,
// spaces and punctuation with no break opportunity of its own ("!" and "?" only before a space or at the end).
const plainText = /^(?:[A-Za-z0-9\u00C0-\u00D6\u00D8-\u00DE\u00E0-\u00F6\u00F8-\u00FE .,;:'"()&]|[!?](?= |$))*$/;

// The block's printed text when the browser wraps it as the engine does (plain text runs, not starting with a
// space); null when it may not.
export function plainPrintedText(block: FlatBlock): string | null {
  const { node } = block;
  if (!node.isTextblock) return null;
  let text = '';
  for (let i = 0; i < node.childCount; i++) {
    const child = node.child(i);
    if (!child.isText) return null;
    text += child.text;
  }
  if (text.startsWith(' ') || !plainText.test(text)) return null;
  return capitalTypes.has(node.type.name) ? text.toUpperCase() : text;
}

// Where the engine's lines of `text` begin, wrapped at `columns` (text without line breaks): the last space that
// lets the line hold, or the word cut where the line is full; the spaces at a break belong to neither line.
export function lineStarts(text: string, columns: number): number[] {
  const starts = [0];
  let start = 0;
  for (;;) {
    const limit = start + columns;
    if (limit >= text.length) return starts;
    let end = limit;
    if (text[limit] !== ' ') {
      let space = limit;
      while (space > start && text[space - 1] !== ' ') space--;
      if (space > start) end = space - 1;
    }
    let kept = end;
    while (kept > start && text[kept - 1] === ' ') kept--;
    if (kept === start) end = limit;
    start = end;
    while (start < text.length && text[start] === ' ') start++;
    if (start >= text.length) return starts;
    starts.push(start);
  }
}
