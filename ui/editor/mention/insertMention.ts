// Puts the chosen item in place of the at sign and the query: the mention, one space, the cursor after it.
import type { Range } from '@tiptap/core';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { MentionItem } from './mentionItems';

export function insertMention(state: EditorState, range: Range, item: MentionItem): Transaction {
  const { schema } = state;
  // A space already after the query is reused, so the mention is followed by exactly one.
  const next = state.doc.resolve(range.to).nodeAfter;
  const to = next?.isText && next.text?.startsWith(' ') ? range.to + 1 : range.to;
  // The record's id links the mention to its record through renames (the breakdown reads it); the label is the
  // name shown and printed. A record without an id is linked by its name.
  const mention = schema.nodes.mention!.create({ id: item.id || item.label, label: item.label, mentionSuggestionChar: '@' });
  const tr = state.tr.replaceWith(range.from, to, [mention, schema.text(' ')]);
  return tr.setSelection(TextSelection.create(tr.doc, range.from + 2)).scrollIntoView();
}
