// The type the toolbar shows: the innermost text block holding the selection's head.
import { NodeSelection, type Selection } from '@tiptap/pm/state';

export function formatAt(selection: Selection): string {
  const { $head } = selection;
  for (let depth = $head.depth; depth > 0; depth--) {
    const node = $head.node(depth);
    if (node.isTextblock) return node.type.name;
  }
  return selection instanceof NodeSelection ? selection.node.type.name : $head.parent.type.name;
}
