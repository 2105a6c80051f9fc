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

// Whether two documents hold the same content, nodes and marks compared by their names: the editor builds a schema of
// its own, so its document and one read from the same JSON with another schema are never `eq`.
export function sameContent(a: PMNode, b: PMNode): boolean {
  if (a === b) return true;
  if (a.type.name !== b.type.name || a.childCount !== b.childCount || a.text !== b.text || !sameAttrs(a.attrs, b.attrs)) return false;
  if (a.marks.length !== b.marks.length) return false;
  for (let i = 0; i < a.marks.length; i++) {
    if (a.marks[i]!.type.name !== b.marks[i]!.type.name || !sameAttrs(a.marks[i]!.attrs, b.marks[i]!.attrs)) return false;
  }
  for (let i = 0; i < a.childCount; i++) if (!sameContent(a.child(i), b.child(i))) return false;
  return true;
}

function sameAttrs(a: Readonly<Record<string, unknown>>, b: Readonly<Record<string, unknown>>): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => {
    const x = a[key];
    const y = b[key];
    return x === y || (typeof x === 'object' && x !== null && JSON.stringify(x) === JSON.stringify(y));
  });
}

// Replaces the whole content; kept out of undo, so undo never brings back what the store replaced.
export function replaceDocument(view: EditorView, doc: PMNode): void {
  const { state } = view;
  view.dispatch(state.tr.replaceWith(0, state.doc.content.size, doc.content).setMeta('addToHistory', false));
}
