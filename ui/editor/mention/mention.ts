// The mention node, an indivisible "@name" token, and the at-sign suggestion that inserts it.
import Mention, { type MentionOptions } from '@tiptap/extension-mention';
import { PluginKey } from '@tiptap/pm/state';
import { insertMention } from './insertMention';
import { mentionItems, type MentionItem } from './mentionItems';
import { mentionPopup } from './mentionPopup';
import { findMentionMatch } from './suggestionMatch';

export const mentionSuggestionKey = new PluginKey('mentionSuggestion');

// The mention facility's keys (Backspace after a mention, the popup's keys) come before the screenplay keys.
export const ScriptMention = Mention.extend<MentionOptions<MentionItem, MentionItem>>({ priority: 110 }).configure({
  HTMLAttributes: { class: 'mention' },
  suggestion: {
    char: '@',
    pluginKey: mentionSuggestionKey,
    findSuggestionMatch: findMentionMatch,
    items: ({ query }) => mentionItems(query),
    command: ({ editor, range, props }) => {
      editor.view.dispatch(insertMention(editor.state, range, props));
      editor.view.focus();
    },
    render: mentionPopup,
    placement: 'bottom-start',
    offset: { mainAxis: 10, crossAxis: 0 },
    flip: true,
  },
});
