// The type the toolbar shows: the innermost text block holding the selection's head. A plain paragraph
// inside a list item or a quote reports its container, which is what the writer sees it as.
import { NodeSelection, type Selection } from '@tiptap/pm/state';

export function formatAt(selection: Selection): string {
  const { $head } = selection;
  for (let depth = $head.depth; depth > 0; depth--) {
    const node = $head.node(depth);
    if (!node.isTextblock) continue;
    if (node.type.name === 'paragraph' && depth > 1) return $head.node(depth - 1).type.name;
    return node.type.name;
  }
  return selection instanceof NodeSelection ? selection.node.type.name : $head.parent.type.name;
}
