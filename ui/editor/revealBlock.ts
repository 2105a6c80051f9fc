// Opening the script at a block from elsewhere in the app: the script view is shown, and its editor, new or
// already there, puts the cursor at the start of the block and scrolls it to the middle of the view.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { useEffect } from 'react';
import { projectStore } from '../state/appStore';
import { flattenBlocks } from './standardPages/flatBlocks';

let pending: number | null = null;
const editors = new Set<() => void>();

/** Shows the script with the cursor in block `block` (numbered as the page layout and the scene model number them). */
export function revealBlock(block: number): void {
  pending = block;
  projectStore.getState().setCurrentView('script');
  editors.forEach((reveal) => reveal());
}

function revealIn(editor: Editor, block: number): void {
  const target = flattenBlocks(editor.state.doc)[block];
  if (!target) return;
  const inside = target.node.isTextblock ? target.pos + 1 : target.pos;
  const { view } = editor;
  view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(inside))));
  view.focus();
  // After the pages are laid out: the view may have only just been created, and its first page breaks are drawn a
  // frame or two after its text (the Classic pages' layer carries data-laid-out once they are). Scrolled before
  // them, the block would be pushed out of sight by the breaks above it.
  const pagesPending = () => {
    const sheets = view.dom.parentElement?.querySelector(':scope > .page-sheets');
    return sheets instanceof HTMLElement && sheets.dataset.laidOut === undefined;
  };
  let frames = 0;
  const scroll = () => {
    if (editor.isDestroyed) return;
    if (pagesPending() && ++frames < 120) return void requestAnimationFrame(scroll);
    const element = view.nodeDOM(target.pos);
    if (element instanceof HTMLElement) element.scrollIntoView({ block: 'center' });
  };
  requestAnimationFrame(() => requestAnimationFrame(scroll));
}

/** Lets the editor take the reveals asked for while it is shown, and the one asked for just before it was made. */
export function useRevealRequests(editor: Editor | null): void {
  useEffect(() => {
    if (!editor) return;
    const reveal = () => {
      if (pending === null || editor.isDestroyed) return;
      const block = pending;
      pending = null;
      revealIn(editor, block);
    };
    editors.add(reveal);
    reveal();
    return () => void editors.delete(reveal);
  }, [editor]);
}
