// Shows the hint of the empty element under the cursor as a decoration, never as document content.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { hintFor } from './hints';

export function placeholderDecorations(state: EditorState): DecorationSet {
  const { $anchor } = state.selection;
  if ($anchor.depth < 1) return DecorationSet.empty;
  const block = $anchor.node(1);
  const hint = hintFor(block, state.doc);
  if (hint == null) return DecorationSet.empty;
  const from = $anchor.before(1);
  return DecorationSet.create(state.doc, [
    Decoration.node(from, from + block.nodeSize, { class: 'is-empty', 'data-placeholder': hint }),
  ]);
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
