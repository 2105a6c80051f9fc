// The find bar's state in the editor: the query, the matches of every top-level block and their decorations,
// and the current match. Nothing is kept or computed while the bar is closed; while it is open, a transaction
// searches again only the top-level blocks it replaced (unchanged blocks are the same node objects).
import type { Node as PMNode } from '@tiptap/pm/model';
import { PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { blockMatches, compileQuery, emptyQuery, type FindQuery, type Matcher, type MatchRange } from './findMatches';

export interface BlockMatches {
  node: PMNode;
  // [from, to] pairs counted from the block's start.
  matches: readonly number[];
}

export interface FindState {
  open: boolean;
  // The replace row is shown.
  replacing: boolean;
  query: FindQuery;
  // One entry per top-level block of the document while a query is set, none otherwise.
  blocks: BlockMatches[];
  total: number;
  current: MatchRange | null;
  // Where a new query starts looking: the cursor when the bar opened, then the match the user moved to.
  origin: number;
  decorations: DecorationSet;
  currentDecoration: DecorationSet;
  // Counts every request to open the bar, so the bar focuses its field again on Ctrl+F while open.
  focusRequests: number;
  // Counts the times a command moved the editor to the current match, for the view to scroll there.
  reveals: number;
  // The field the latest request asks for: Ctrl+H with a query goes to the replacement.
  focusField: 'find' | 'replace';
}

export type FindAction =
  | { type: 'open'; replacing: boolean; query: FindQuery | null }
  | { type: 'close' }
  | { type: 'query'; query: FindQuery }
  | { type: 'step'; direction: 1 | -1 }
  | { type: 'replacing'; replacing: boolean }
  // After a replacement: the current match is the first one from `after`.
  | { type: 'replaced'; after: number }
  // The state a command already worked out for its transaction.
  | { type: 'set'; state: FindState };

export const findKey = new PluginKey<FindState>('findReplace');

export const closedFind: FindState = {
  open: false,
  replacing: false,
  query: emptyQuery,
  blocks: [],
  total: 0,
  current: null,
  origin: 0,
  decorations: DecorationSet.empty,
  currentDecoration: DecorationSet.empty,
  focusRequests: 0,
  reveals: 0,
  focusField: 'find',
};

const matchClass = 'find-match';
const currentClass = 'find-match-current';
// Mapping every decoration through a transaction of many steps costs more than drawing them again.
const maxMappedSteps = 8;

function blockDecorations(entry: BlockMatches, start: number, out: Decoration[]): void {
  const { matches } = entry;
  for (let i = 0; i < matches.length; i += 2) out.push(Decoration.inline(start + matches[i]!, start + matches[i + 1]!, { class: matchClass }));
}

// The set's own constructor, from its local decorations and its children as (start, end, set) triples. Creating
// the set from the whole list would look at every match once for each top-level block, thousands of times over.
const composedSet = DecorationSet as unknown as new (local: Decoration[], children: Array<number | DecorationSet>) => DecorationSet;

function allDecorations(doc: PMNode, blocks: BlockMatches[]): DecorationSet {
  const children: Array<number | DecorationSet> = [];
  let start = 0;
  for (const entry of blocks) {
    const size = entry.node.nodeSize;
    if (entry.matches.length) {
      // Within a block the set counts from the start of its content, one past the block's own start.
      const decorations: Decoration[] = [];
      blockDecorations(entry, -1, decorations);
      const set = DecorationSet.create(entry.node, decorations);
      if (set !== DecorationSet.empty) children.push(start, start + size, set);
    }
    start += size;
  }
  return children.length ? new composedSet([], children) : DecorationSet.empty;
}

function searchAll(doc: PMNode, matcher: Matcher | null): { blocks: BlockMatches[]; total: number } {
  if (!matcher) return { blocks: [], total: 0 };
  const blocks: BlockMatches[] = [];
  let total = 0;
  doc.forEach((node) => {
    const matches = blockMatches(node, matcher);
    total += matches.length / 2;
    blocks.push({ node, matches });
  });
  return { blocks, total };
}

// The first match starting at or after `pos`, else the first of all (the search wraps); null without matches.
export function matchFrom(state: Pick<FindState, 'blocks' | 'total'>, pos: number): MatchRange | null {
  if (!state.total) return null;
  let start = 0;
  let first: MatchRange | null = null;
  for (const { node, matches } of state.blocks) {
    const end = start + node.nodeSize;
    if (matches.length) {
      first ??= { from: start + matches[0]!, to: start + matches[1]! };
      if (end > pos)
        for (let i = 0; i < matches.length; i += 2)
          if (start + matches[i]! >= pos) return { from: start + matches[i]!, to: start + matches[i + 1]! };
    }
    start = end;
  }
  return first;
}

// The last match starting before `pos`, else the last of all.
export function matchBefore(state: Pick<FindState, 'blocks' | 'total'>, pos: number): MatchRange | null {
  if (!state.total) return null;
  let start = 0;
  let found: MatchRange | null = null;
  let last: MatchRange | null = null;
  for (const { node, matches } of state.blocks) {
    for (let i = 0; i < matches.length; i += 2) {
      last = { from: start + matches[i]!, to: start + matches[i + 1]! };
      if (last.from < pos) found = last;
    }
    start += node.nodeSize;
  }
  return found ?? last;
}

export function listMatches(state: Pick<FindState, 'blocks'>): MatchRange[] {
  const ranges: MatchRange[] = [];
  let start = 0;
  for (const { node, matches } of state.blocks) {
    for (let i = 0; i < matches.length; i += 2) ranges.push({ from: start + matches[i]!, to: start + matches[i + 1]! });
    start += node.nodeSize;
  }
  return ranges;
}

// The 1-based number of the current match among all, 0 when there is none.
export function currentIndex(state: FindState): number {
  const { current } = state;
  if (!current) return 0;
  let start = 0;
  let before = 0;
  for (const { node, matches } of state.blocks) {
    const end = start + node.nodeSize;
    if (current.from < end) {
      for (let i = 0; i < matches.length; i += 2) if (start + matches[i]! === current.from) return before + i / 2 + 1;
      return 0;
    }
    before += matches.length / 2;
    start = end;
  }
  return 0;
}

function isMatch(state: FindState, range: MatchRange): boolean {
  let start = 0;
  for (const { node, matches } of state.blocks) {
    const end = start + node.nodeSize;
    if (range.from < end) {
      for (let i = 0; i < matches.length; i += 2) if (start + matches[i]! === range.from && start + matches[i + 1]! === range.to) return true;
      return false;
    }
    start = end;
  }
  return false;
}

function withCurrent(state: FindState, doc: PMNode, current: MatchRange | null): FindState {
  const currentDecoration = current ? DecorationSet.create(doc, [Decoration.inline(current.from, current.to, { class: currentClass })]) : DecorationSet.empty;
  return { ...state, current, currentDecoration };
}

function searched(state: FindState, doc: PMNode, query: FindQuery): FindState {
  const { blocks, total } = searchAll(doc, compileQuery(query));
  const next: FindState = { ...state, query, blocks, total };
  next.decorations = allDecorations(doc, blocks);
  return withCurrent(next, doc, matchFrom(next, state.origin));
}

// Brings the matches up to a transaction's document: only the top-level blocks between the unchanged ones at
// either end are looked at, and of those only the nodes the old document did not have are searched.
function followDocument(state: FindState, tr: Transaction): FindState {
  const mapped = {
    origin: tr.mapping.map(state.origin),
    current: state.current && { from: tr.mapping.map(state.current.from, 1), to: tr.mapping.map(state.current.to, -1) },
  };
  if (!state.blocks.length) return { ...state, origin: mapped.origin };
  const matcher = compileQuery(state.query)!;
  const before = tr.before;
  const doc = tr.doc;
  let first = 0;
  let middleStart = 0;
  while (first < before.childCount && first < doc.childCount && before.child(first) === doc.child(first)) {
    middleStart += doc.child(first).nodeSize;
    first++;
  }
  let oldEnd = before.childCount;
  let newEnd = doc.childCount;
  while (oldEnd > first && newEnd > first && before.child(oldEnd - 1) === doc.child(newEnd - 1)) {
    oldEnd--;
    newEnd--;
  }
  const known = new Map<PMNode, readonly number[]>();
  let removed = 0;
  for (let i = first; i < oldEnd; i++) {
    const entry = state.blocks[i]!;
    known.set(entry.node, entry.matches);
    removed += entry.matches.length / 2;
  }
  const middle: BlockMatches[] = [];
  let added = 0;
  let middleEnd = middleStart;
  for (let i = first; i < newEnd; i++) {
    const node = doc.child(i);
    const matches = known.get(node) ?? blockMatches(node, matcher);
    added += matches.length / 2;
    middle.push({ node, matches });
    middleEnd += node.nodeSize;
  }
  const blocks = state.blocks.slice(0, first).concat(middle, state.blocks.slice(oldEnd));
  let decorations: DecorationSet;
  if (tr.mapping.maps.length > maxMappedSteps) {
    decorations = allDecorations(doc, blocks);
  } else {
    decorations = state.decorations.map(tr.mapping, doc);
    decorations = decorations.remove(decorations.find(middleStart, middleEnd));
    const fresh: Decoration[] = [];
    let start = middleStart;
    for (const entry of middle) {
      if (entry.matches.length) blockDecorations(entry, start, fresh);
      start += entry.node.nodeSize;
    }
    if (fresh.length) decorations = decorations.add(doc, fresh);
  }
  const next: FindState = { ...state, blocks, total: state.total - removed + added, origin: mapped.origin, decorations };
  const current = mapped.current && isMatch(next, mapped.current) ? mapped.current : mapped.current && matchFrom(next, mapped.current.from);
  return withCurrent(next, doc, current);
}

function step(state: FindState, editor: EditorState['selection'], direction: 1 | -1): MatchRange | null {
  const { current } = state;
  // From the current match while it is what the editor has selected, else from the cursor.
  const onCurrent = current && editor.from === current.from && editor.to === current.to;
  if (direction === 1) return matchFrom(state, onCurrent ? current.from + 1 : editor.from);
  return matchBefore(state, onCurrent ? current.from : editor.from);
}

export function applyFind(state: FindState, tr: Transaction): FindState {
  const action = tr.getMeta(findKey) as FindAction | undefined;
  if (action?.type === 'set') return action.state;
  const next = state.open && tr.docChanged ? followDocument(state, tr) : state;
  if (!action) return next;
  const doc = tr.doc;
  switch (action.type) {
    case 'open': {
      const query = action.query ?? next.query;
      const opened: FindState = {
        ...next,
        open: true,
        replacing: next.replacing || action.replacing,
        focusRequests: next.focusRequests + 1,
        focusField: action.replacing && query.text ? 'replace' : 'find',
        origin: tr.selection.from,
      };
      return !next.open || action.query ? searched(opened, doc, query) : opened;
    }
    case 'close':
      return { ...closedFind, query: next.query, replacing: next.replacing, focusRequests: next.focusRequests, reveals: next.reveals };
    case 'query':
      return next.open ? searched(next, doc, action.query) : next;
    case 'replacing':
      return { ...next, replacing: action.replacing };
    case 'step': {
      const current = step(next, tr.selection, action.direction);
      return withCurrent({ ...next, origin: current?.from ?? next.origin }, doc, current);
    }
    case 'replaced': {
      const current = matchFrom(next, action.after);
      return withCurrent({ ...next, origin: current?.from ?? next.origin }, doc, current);
    }
  }
}

export function findState(state: EditorState): FindState {
  return findKey.getState(state) ?? closedFind;
}
