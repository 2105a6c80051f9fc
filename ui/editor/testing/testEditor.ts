// A real script editor on a detached element, driven the way the keyboard drives it.
import { Editor } from '@tiptap/core';
import { Node as PMNode } from '@tiptap/pm/model';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import { toStoredJson, type StoredNode } from '../document/storedJson';
import { scriptExtensions } from '../extensions';
import type { TaggedNode } from './builder';

export function createTestEditor(): Editor {
  return new Editor({ element: document.createElement('div'), extensions: scriptExtensions() });
}

// Installs `start` as a fresh state with the cursor at <a> (or the range <a>..<b>), without a transaction.
export function setDocument(editor: Editor, start: TaggedNode): void {
  const doc = PMNode.fromJSON(editor.schema, start.toJSON());
  const anchor = start.tag.a ?? 1;
  const selection = TextSelection.create(doc, anchor, start.tag.b ?? anchor);
  editor.view.updateState(EditorState.create({ doc, selection, plugins: editor.state.plugins }));
}

const shifted: Record<string, string> = { '7': '&', '8': '*', '0': ')' };

// "Mod-Shift-b" style names, as the keymaps write them; Mod is Ctrl here.
export function pressKey(editor: Editor, name: string): boolean {
  const parts = name.split('-');
  const base = parts.pop()!;
  const has = (modifier: string) => parts.includes(modifier);
  // Like a browser: Shift changes the character the key reports, the key code stays.
  const key = has('Shift') && base.length === 1 ? (shifted[base] ?? base.toUpperCase()) : base;
  const event = new KeyboardEvent('keydown', {
    key,
    keyCode: base.length === 1 ? base.toUpperCase().charCodeAt(0) : 0,
    shiftKey: has('Shift'),
    ctrlKey: has('Mod') || has('Ctrl'),
    altKey: has('Alt'),
    bubbles: true,
    cancelable: true,
  });
  const view = editor.view;
  return view.someProp('handleKeyDown', (handle) => handle(view, event)) ?? false;
}

// Typed text goes through the input rules, as a keystroke would.
export function typeText(editor: Editor, text: string): void {
  const view = editor.view;
  for (const char of text) {
    const { from, to } = view.state.selection;
    const deflt = () => view.state.tr.insertText(char, from, to);
    if (!view.someProp('handleTextInput', (handle) => handle(view, from, to, char, deflt))) view.dispatch(deflt());
  }
}

export function storedDoc(node: PMNode): StoredNode {
  return toStoredJson(node);
}

export function cursorOf(editor: Editor): { anchor: number; head: number } {
  const { anchor, head } = editor.state.selection;
  return { anchor, head };
}
