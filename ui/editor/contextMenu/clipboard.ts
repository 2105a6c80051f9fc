// Copy and paste for the context menu, where no key event brings the clipboard along.
import type { Editor } from '@tiptap/core';

export const clipboardRefusedText = 'Please grant clipboard permissions, or use Ctrl+V';

// The web view's own copy command, so the editor puts the selection on the clipboard as markup and as text.
export function copySelection(editor: Editor): void {
  document.execCommand('copy');
  editor.view.focus();
}

export async function pasteClipboardText(editor: Editor): Promise<void> {
  let text: string;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    window.alert(clipboardRefusedText);
    editor.view.focus();
    return;
  }
  if (editor.isDestroyed) return;
  editor.chain().focus().insertContent(text).run();
}
