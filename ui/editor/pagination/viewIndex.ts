// Finding the DOM of a position without walking the whole document. `view.nodeDOM` and `view.domAtPos` scan the
// document's top-level blocks from the first on every call, so reading every block of a long script that way is
// quadratic (minutes for 50,000 blocks). This index is built once per state from the view's own tree (one pass)
// and finds the top-level block by a binary search; inside a block the view's own lookup is local and short.
import type { EditorView } from '@tiptap/pm/view';

// The part of prosemirror-view's description tree read here (`view.docView` is not in its typings).
interface Desc {
  readonly size: number;
  readonly border: number;
  readonly nodeDOM?: Node | null;
  readonly children: readonly Desc[];
  descAt(pos: number): Desc | undefined;
  domFromPos(pos: number, side: number): { node: Node; offset: number };
}

export interface ViewIndex {
  nodeDOM(pos: number): Node | null;
  domAtPos(pos: number, side: number): { node: Node; offset: number };
}

function build(view: EditorView): ViewIndex {
  const root = (view as unknown as { docView?: Desc }).docView;
  if (!root?.children || typeof root.children[0]?.descAt !== 'function') {
    return { nodeDOM: (pos) => view.nodeDOM(pos), domAtPos: (pos, side) => view.domAtPos(pos, side) };
  }
  // Widgets take no room; only the descriptions of the document's own blocks are kept, with their start.
  const starts: number[] = [];
  const descs: Desc[] = [];
  let offset = 0;
  for (const child of root.children) {
    const size = child.size;
    if (size > 0) {
      starts.push(offset);
      descs.push(child);
    }
    offset += size;
  }
  // The last block starting at or before `pos`, or -1.
  const blockAt = (pos: number) => {
    let low = 0;
    let high = starts.length - 1;
    let found = -1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (starts[mid]! <= pos) {
        found = mid;
        low = mid + 1;
      } else high = mid - 1;
    }
    return found;
  };
  return {
    nodeDOM(pos) {
      const index = blockAt(pos);
      if (index < 0) return null;
      const desc = descs[index]!;
      const start = starts[index]!;
      if (pos >= start + desc.size) return null;
      if (pos === start) return desc.nodeDOM ?? null;
      return desc.descAt(pos - start - desc.border)?.nodeDOM ?? null;
    },
    domAtPos(pos, side) {
      const index = blockAt(pos);
      const desc = descs[index];
      const start = starts[index];
      // Strictly inside a block: the block's own lookup. At a block's edge the view's answer depends on `side`.
      if (!desc || start === undefined || pos <= start || pos >= start + desc.size) return view.domAtPos(pos, side);
      return desc.domFromPos(pos - start - desc.border, side);
    },
  };
}

const indexes = new WeakMap<EditorView, { state: unknown; index: ViewIndex }>();

// The index of the view as it stands; the DOM changes only with a new state, so one index serves a whole read pass.
export function viewIndex(view: EditorView): ViewIndex {
  const cached = indexes.get(view);
  if (cached?.state === view.state) return cached.index;
  const index = build(view);
  indexes.set(view, { state: view.state, index });
  return index;
}
