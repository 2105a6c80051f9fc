// Very long text blocks split into blocks the editor can hold. A browser lays out a paragraph as a whole, so a
// block of megabytes makes every keystroke in it, and every page break drawn inside it, cost seconds. Such a block
// is cut into pieces of at most `blockLimit` characters: at a line break (which becomes the boundary), else after
// the end of a sentence, else after a space, else anywhere but inside a surrogate pair. Every other character is
// kept, in order, with its marks; each piece keeps the block's type and attributes.
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';

export const blockLimit = 10_000;

export interface BlockSplit {
  // How many blocks were longer than the limit, the longest of them, and the blocks they became.
  count: number;
  longest: number;
  pieces: number;
}

// One character per position of a text block's content: inline leaves are one position each.
const leafText = (node: PMNode) => (node.type.name === 'hardBreak' ? '\n' : '\uFFFC');

const sentenceEnd = /[.!?\u2026\u3002\uFF01\uFF1F\u0964\u06D4]["'\u201D\u2019)\]]*\s+/g;
const space = /\s+/g;

// The end of the last match of `pattern` in `text` after `from`, or -1.
function lastMatchEnd(pattern: RegExp, text: string, from: number): number {
  let end = -1;
  pattern.lastIndex = from;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) end = match.index + match[0].length;
  return end;
}

// The [start, end) ranges of the pieces; a line break between two pieces belongs to neither.
function cuts(text: string, limit: number): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  let start = 0;
  while (text.length - start > limit) {
    const window = text.slice(start, start + limit + 1);
    const lineBreak = window.lastIndexOf('\n', limit);
    if (lineBreak > 0) {
      ranges.push([start, start + lineBreak]);
      start += lineBreak + 1;
      continue;
    }
    // Breaks in the second half of the window only, so that no piece is needlessly small.
    const half = limit >> 1;
    let end = lastMatchEnd(sentenceEnd, window.slice(0, limit), half);
    if (end <= 0) end = lastMatchEnd(space, window.slice(0, limit), half);
    if (end <= 0) {
      end = limit;
      const code = text.charCodeAt(start + end - 1);
      if (code >= 0xd800 && code <= 0xdbff) end--;
    }
    ranges.push([start, start + end]);
    start += end;
  }
  ranges.push([start, text.length]);
  return ranges;
}

function splitTextblock(node: PMNode, limit: number): PMNode[] {
  const text = node.content.textBetween(0, node.content.size, undefined, leafText);
  return cuts(text, limit).map(([from, to]) => node.type.create(node.attrs, node.content.cut(from, to), node.marks));
}

export function splitLongBlocks(doc: PMNode, limit = blockLimit): { doc: PMNode; split: BlockSplit | null } {
  const split: BlockSplit = { count: 0, longest: 0, pieces: 0 };
  const visit = (node: PMNode): PMNode[] => {
    if (node.isTextblock) {
      if (node.content.size <= limit) return [node];
      const pieces = splitTextblock(node, limit);
      split.count++;
      split.longest = Math.max(split.longest, node.content.size);
      split.pieces += pieces.length;
      return pieces;
    }
    if (node.isLeaf || node.isInline) return [node];
    let changed = false;
    const children: PMNode[] = [];
    node.forEach((child) => {
      const next = visit(child);
      if (next.length !== 1 || next[0] !== child) changed = true;
      children.push(...next);
    });
    return changed ? [node.copy(Fragment.from(children))] : [node];
  };
  if (!hasLongBlock(doc, limit)) return { doc, split: null };
  const [result] = visit(doc);
  return { doc: result!, split };
}

function hasLongBlock(doc: PMNode, limit: number): boolean {
  let found = false;
  doc.descendants((node) => {
    if (found) return false;
    if (node.isTextblock) {
      if (node.content.size > limit) found = true;
      return false;
    }
    return true;
  });
  return found;
}

// The one notice the writer gets about it.
export function splitNotice(split: BlockSplit): string {
  const number = (value: number) => value.toLocaleString('en-US');
  if (split.count === 1) {
    return `This script had a paragraph of ${number(split.longest)} characters; it was split into ${number(split.pieces)} ` +
      'paragraphs so that the editor stays responsive. No text was removed.';
  }
  return `This script had ${number(split.count)} paragraphs of more than ${number(blockLimit)} characters (the longest ` +
    `${number(split.longest)}); they were split into ${number(split.pieces)} paragraphs so that the editor stays ` +
    'responsive. No text was removed.';
}
