// Keeps an empty paragraph as the last block, so there is always a plain line to write after the last element.
import { Extension } from '@tiptap/core';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { layoutOnlyMeta } from '../pagination/paginationPlugin';

export function appendTrailingParagraph(transactions: readonly Transaction[], state: EditorState): Transaction | null {
  // Redrawing the pages is not the user's doing, so a loaded document waits for the first real transaction.
  if (transactions.every((t) => t.getMeta(layoutOnlyMeta))) return null;
  const paragraph = state.schema.nodes.paragraph!;
  if (state.doc.lastChild?.type === paragraph) return null;
  const tr = state.tr.insert(state.doc.content.size, paragraph.create());
  // Undone together with the edit that needed it; after a mere click there is nothing to undo it with.
  if (!transactions.some((t) => t.docChanged)) tr.setMeta('addToHistory', false);
  return tr;
}

export const TrailingParagraph = Extension.create({
  name: 'trailingParagraph',
  addProseMirrorPlugins() {
    // Runs after every transaction, selection-only ones included, so a loaded document gains it on the first click.
    return [
      new Plugin({
        key: new PluginKey('trailingParagraph'),
        appendTransaction: (transactions, _old, state) => appendTrailingParagraph(transactions, state),
      }),
    ];
  },
});
