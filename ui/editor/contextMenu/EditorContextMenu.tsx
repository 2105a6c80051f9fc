// The editor's own context menu: element types, then copy and paste.
import type { Editor } from '@tiptap/core';
import type { MouseEvent } from 'react';
import { elementLabel, screenplayElementTypes } from '../screenplayElements/elementTypes';
import { applyElementType } from '../screenplayShortcuts/applyElementType';
import { copySelection, pasteClipboardText } from './clipboard';
import './EditorContextMenu.css';

interface Props {
  editor: Editor;
  x: number;
  y: number;
  onClose(): void;
}

export function EditorContextMenu({ editor, x, y, onClose }: Props) {
  // Rows act on press and cancel it, so the editor keeps its focus and its selection.
  const onPress = (action: () => void) => (event: MouseEvent) => {
    event.preventDefault();
    action();
  };

  return (
    <div className="editor-context-menu" style={{ left: x, top: y }} role="menu" onContextMenu={(e) => e.preventDefault()}>
      <div className="editor-context-menu-heading">FORMAT</div>
      {screenplayElementTypes.map((type) => (
        <button key={type} type="button" role="menuitem"
          onMouseDown={onPress(() => {
            applyElementType(editor, type);
            onClose();
          })}>
          {elementLabel(type)}
        </button>
      ))}
      <div className="editor-context-menu-separator" />
      <div className="editor-context-menu-heading">ACTIONS</div>
      <button type="button" role="menuitem"
        onMouseDown={onPress(() => {
          copySelection(editor);
          onClose();
        })}>
        Copy
      </button>
      <button type="button" role="menuitem" onMouseDown={onPress(() => void pasteClipboardText(editor).finally(onClose))}>
        Paste
      </button>
    </div>
  );
}
