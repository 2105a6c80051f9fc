// The script editor on screen, for the panels beside it (the scene navigator) that read and change its document.
import type { Editor } from '@tiptap/core';
import { useSyncExternalStore } from 'react';

let current: Editor | null = null;
const listeners = new Set<() => void>();

export function publishScriptEditor(editor: Editor | null): void {
  if (current === editor) return;
  current = editor;
  for (const listener of listeners) listener();
}

// Withdraws the editor only if it is still the one published (a new editor may already have replaced it).
export function withdrawScriptEditor(editor: Editor): void {
  if (current === editor) publishScriptEditor(null);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function currentScriptEditor(): Editor | null {
  return current;
}

export function useScriptEditor(): Editor | null {
  return useSyncExternalStore(subscribe, currentScriptEditor);
}
