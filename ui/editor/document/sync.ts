// Keeping the editor in step with `scriptContent` when something other than the editor changes it.
import { getHTMLFromFragment } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import { toStoredJson } from './storedJson';

// Compared as text, as stored JSON and, for stored markup, as markup too.
// `converted` is the document's stored form where the caller has it already.
export function storedMatchesDocument(stored: unknown, doc: PMNode, converted = toStoredJson(doc)): boolean {
  const json = JSON.stringify(converted);
  if (typeof stored === 'string') return stored === json || stored === getHTMLFromFragment(doc.content, doc.type.schema);
  return JSON.stringify(stored ?? null) === json;
}

// Replaces the whole content; kept out of undo, so undo never brings back what the store replaced.
export function replaceDocument(view: EditorView, doc: PMNode): void {
  const { state } = view;
  view.dispatch(state.tr.replaceWith(0, state.doc.content.size, doc.content).setMeta('addToHistory', false));
}
