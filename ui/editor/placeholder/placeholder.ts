// Shows the hint of the empty element under the cursor as a decoration, never as document content.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { hintFor } from './hints';

// The set holds one decoration on a top-level block, which is the top level's own: it is made as such, since
// DecorationSet.create walks every top-level block to place it (milliseconds per update on a long script). The
// last one is kept while the document and the hinted block stay the same (a transaction that only redraws the pages).
const topLevelSet = (decorations: Decoration[]): DecorationSet =>
  new (DecorationSet as unknown as new (local: Decoration[], children: unknown[]) => DecorationSet)(decorations, []);
let last: { doc: EditorState['doc']; from: number; hint: string; set: DecorationSet } | null = null;

export function placeholderDecorations(state: EditorState): DecorationSet {
  const { $anchor } = state.selection;
  if ($anchor.depth < 1) return DecorationSet.empty;
  const block = $anchor.node(1);
  const hint = hintFor(block, state.doc);
  if (hint == null) return DecorationSet.empty;
  const from = $anchor.before(1);
  if (last && last.doc === state.doc && last.from === from && last.hint === hint) return last.set;
  const set = topLevelSet([Decoration.node(from, from + block.nodeSize, { class: 'is-empty', 'data-placeholder': hint })]);
  last = { doc: state.doc, from, hint, set };
  return set;
}

export const ScriptPlaceholder = Extension.create({
  name: 'scriptPlaceholder',
  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey('scriptPlaceholder'),
        props: { decorations: (state) => (editor.isEditable ? placeholderDecorations(state) : DecorationSet.empty) },
      }),
    ];
  },
});
