// The mention node: an indivisible "@name" token. The suggestion popup that inserts it is configured here too.
import Mention from '@tiptap/extension-mention';

// The mention facility's keys (Backspace after a mention, the popup's keys) come before the screenplay keys.
export const ScriptMention = Mention.extend({ priority: 110 }).configure({
  HTMLAttributes: { class: 'mention' },
});
