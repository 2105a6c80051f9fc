// Find and replace in the script: the state and match decorations, the keys, and scrolling to the current match.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { closeFind, findStep, openFind } from './commands';
import { applyFind, closedFind, findKey, findState } from './findState';

// Clear of the find bar at the top of the script.
function onScreen(element: Element): boolean {
  const box = element.getBoundingClientRect();
  return box.top >= 120 && box.bottom <= window.innerHeight - 40;
}

export const FindReplace = Extension.create({
  name: 'findReplace',
  addKeyboardShortcuts() {
    return {
      'Mod-f': ({ editor }) => openFind(false)(editor.state, editor.view.dispatch),
      'Mod-h': ({ editor }) => openFind(true)(editor.state, editor.view.dispatch),
      F3: ({ editor }) => findStep(1)(editor.state, editor.view.dispatch),
      'Shift-F3': ({ editor }) => findStep(-1)(editor.state, editor.view.dispatch),
      Escape: ({ editor }) => closeFind(editor.state, editor.view.dispatch),
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: findKey,
        state: {
          init: () => closedFind,
          apply: (tr, value) => applyFind(value, tr),
        },
        props: { decorations: (state) => findState(state).decorations },
        // The view's own scrolling follows the DOM selection, which is in the find bar while the user types there.
        view: () => ({
          update(view, previous) {
            if (findState(view.state).reveals === findState(previous).reveals) return;
            const mark = view.dom.querySelector('.find-match-current');
            // (Optional call: a test document has no layout to scroll.)
            if (mark && !onScreen(mark)) mark.scrollIntoView?.({ block: 'center', inline: 'nearest' });
          },
        }),
      }),
      // A second set, so the current match is drawn over the others without touching them.
      new Plugin({
        key: new PluginKey('findCurrent'),
        props: { decorations: (state) => findState(state).currentDecoration },
      }),
    ];
  },
});
