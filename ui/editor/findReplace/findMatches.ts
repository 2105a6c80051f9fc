// Finding the matches of a query in the script, one top-level block at a time, on the text of its textblocks.
// A run of text is the text nodes between two non-text inline nodes (a mention, a line break), marks ignored: a
// match may cross a mark boundary but never a mention, and never includes any part of one.
import type { Node as PMNode } from '@tiptap/pm/model';

export interface FindQuery {
  text: string;
  caseSensitive: boolean;
  wholeWord: boolean;
}

export const emptyQuery: FindQuery = { text: '', caseSensitive: false, wholeWord: false };

export interface MatchRange {
  from: number;
  to: number;
}

// A compiled query; null when nothing can match.
export interface Matcher {
  pattern: RegExp;
  wholeWord: boolean;
}

const syntax = /[.*+?^${}()|[\]\\]/g;
const wordBefore = /[\p{L}\p{N}\p{M}_]$/u;
const wordAfter = /^[\p{L}\p{N}\p{M}_]/u;

export function compileQuery(query: FindQuery): Matcher | null {
  if (!query.text) return null;
  try {
    return { pattern: new RegExp(query.text.replace(syntax, '\\$&'), query.caseSensitive ? 'gu' : 'giu'), wholeWord: query.wholeWord };
  } catch {
    // A lone surrogate in the query: it cannot be in any text the editor holds as a match.
    return null;
  }
}

export function sameQuery(a: FindQuery, b: FindQuery): boolean {
  return a.text === b.text && a.caseSensitive === b.caseSensitive && a.wholeWord === b.wholeWord;
}

// Matches in one run of text, as [from, to] pairs offset by `base`; they never overlap.
function runMatches(text: string, base: number, matcher: Matcher, out: number[]): void {
  const { pattern } = matcher;
  pattern.lastIndex = 0;
  for (let found = pattern.exec(text); found; found = pattern.exec(text)) {
    const start = found.index;
    const end = start + found[0].length;
    if (end === start) {
      pattern.lastIndex = start + 1;
      continue;
    }
    if (matcher.wholeWord && (wordBefore.test(text.slice(Math.max(0, start - 2), start)) || wordAfter.test(text.slice(end, end + 2)))) {
      // Not a whole word here; a match starting inside this one still may be.
      pattern.lastIndex = start + 1;
      continue;
    }
    out.push(base + start, base + end);
  }
}

// Matches in a textblock whose content starts at `contentStart`.
function textblockMatches(block: PMNode, contentStart: number, matcher: Matcher, out: number[]): void {
  let run = '';
  let runStart = contentStart;
  let pos = contentStart;
  block.forEach((child) => {
    if (child.isText) {
      run += child.text!;
    } else {
      if (run) runMatches(run, runStart, matcher, out);
      run = '';
      runStart = pos + child.nodeSize;
    }
    pos += child.nodeSize;
  });
  if (run) runMatches(run, runStart, matcher, out);
}

// The matches in a top-level block, as [from, to] pairs counted from the block's own start (its position is 0).
export function blockMatches(block: PMNode, matcher: Matcher): number[] {
  const out: number[] = [];
  if (block.isTextblock) textblockMatches(block, 1, matcher, out);
  else
    block.descendants((node, pos) => {
      if (!node.isTextblock) return true;
      textblockMatches(node, pos + 2, matcher, out);
      return false;
    });
  return out;
}

// Every match of the document, in order; for tests and for replacing all.
export function documentMatches(doc: PMNode, matcher: Matcher | null): MatchRange[] {
  const ranges: MatchRange[] = [];
  if (!matcher) return ranges;
  doc.forEach((block, offset) => {
    const found = blockMatches(block, matcher);
    for (let i = 0; i < found.length; i += 2) ranges.push({ from: offset + found[i]!, to: offset + found[i + 1]! });
  });
  return ranges;
}
