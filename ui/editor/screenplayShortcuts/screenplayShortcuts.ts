// The screenplay keys: Enter to the next element in screenplay order, Tab and Shift-Tab to cycle the element type.
import { Extension } from '@tiptap/core';
import { cycleElementType, splitToNextElement } from './commands';

// Above the general rich-text keys (100) and below the mention facility, which must see Enter first.
export const screenplayShortcutsPriority = 105;

export const ScreenplayShortcuts = Extension.create({
  name: 'screenplayShortcuts',
  priority: screenplayShortcutsPriority,
  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => splitToNextElement(editor.state, editor.view.dispatch),
      // Always consumed, so Tab never moves the focus out of the editor.
      Tab: ({ editor }) => (cycleElementType(1)(editor.state, editor.view.dispatch), true),
      'Shift-Tab': ({ editor }) => (cycleElementType(-1)(editor.state, editor.view.dispatch), true),
    };
  },
});
