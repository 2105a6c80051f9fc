// The screenplay keys: Enter to the next element in screenplay order, Tab and Shift-Tab to cycle the element type,
// Mod-1 to Mod-7 to set one of the seven types directly, in the order of the toolbar's element select.
import { Extension, type KeyboardShortcutCommand } from '@tiptap/core';
import { screenplayElementTypes } from '../screenplayElements/elementTypes';
import { cycleElementType, setElementType, splitToNextElement } from './commands';

// "Mod-1" -> "sceneHeading", and so on.
export const elementKeys: ReadonlyArray<readonly [string, (typeof screenplayElementTypes)[number]]> = screenplayElementTypes.map(
  (type, i) => [`Mod-${i + 1}`, type] as const,
);

// Above the general rich-text keys (100) and below the mention facility, which must see Enter first.
export const screenplayShortcutsPriority = 105;

export const ScreenplayShortcuts = Extension.create({
  name: 'screenplayShortcuts',
  priority: screenplayShortcutsPriority,
  addKeyboardShortcuts() {
    const direct: Record<string, KeyboardShortcutCommand> = {};
    for (const [key, type] of elementKeys) direct[key] = ({ editor }) => setElementType(editor.schema.nodes[type]!)(editor.state, editor.view.dispatch);
    return {
      ...direct,
      Enter: ({ editor }) => splitToNextElement(editor.state, editor.view.dispatch),
      // Always consumed, so Tab never moves the focus out of the editor.
      Tab: ({ editor }) => (cycleElementType(1)(editor.state, editor.view.dispatch), true),
      'Shift-Tab': ({ editor }) => (cycleElementType(-1)(editor.state, editor.view.dispatch), true),
    };
  },
});
