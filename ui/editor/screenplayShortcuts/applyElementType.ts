// Setting an element type from outside the keyboard: the toolbar's select and the context menu.
import type { Editor } from '@tiptap/core';
import { isScreenplayElementType } from '../screenplayElements/elementTypes';
import { setElementType } from './commands';

export function applyElementType(editor: Editor, type: unknown): boolean {
  if (editor.isDestroyed || !isScreenplayElementType(type)) return false;
  editor.view.focus();
  return setElementType(editor.schema.nodes[type]!)(editor.state, editor.view.dispatch);
}
