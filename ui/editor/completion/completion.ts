// Completion in cues and scene headings: a popup of the names the script and the project already have. Tab or
// Enter accepts, Escape dismisses, the arrows move; with nothing offered every key does what it always does.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { projectStore } from '../../state/appStore';
import { mentionSuggestionKey } from '../mention/mention';
import { screenplayShortcutsPriority } from '../screenplayShortcuts/screenplayShortcuts';
import { CompletionPopup } from './completionPopup';
import { completionFor, recordNames, type Offer, type OfferKind } from './offers';
import { updateVocabulary, vocabularyOf, withoutBlock, type Vocabulary } from './vocabulary';

export interface OpenCompletion {
  // Document positions of the text the accepted offer replaces.
  from: number;
  to: number;
  offers: Offer[];
  selected: number;
  part: OfferKind;
  insert(offer: Offer): string;
}

export interface CompletionState {
  vocabulary: Vocabulary;
  open: OpenCompletion | null;
  // The block and part where Escape closed the popup: it stays closed there until the part changes.
  dismissed: string | null;
}

type Meta = { select: number } | { dismiss: true } | { accepted: OfferKind };

export const completionKey = new PluginKey<CompletionState>('completion');

// The block and part the cursor is in, and what they offer; null outside a cue or heading, or mid-text.
function find(state: EditorState, vocabulary: Vocabulary): { key: string; open: OpenCompletion } | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $cursor = selection.$from;
  const block = $cursor.parent;
  const type = block.type.name;
  if (type !== 'character' && type !== 'sceneHeading') return null;
  // Completing replaces what is before the cursor: only at the end of the block's text.
  if ($cursor.parentOffset !== block.content.size) return null;
  const mention = mentionSuggestionKey.getState(state) as { active?: boolean } | undefined;
  if (mention?.active) return null;
  const before = block.textBetween(0, $cursor.parentOffset, undefined, '\ufffc');
  if (before.includes('\ufffc') || before.includes('\n')) return null;
  const data = projectStore.getState().projectData;
  const completion = completionFor(type, before, {
    vocabulary: withoutBlock(vocabulary, block),
    characters: recordNames(data.characters),
    locations: recordNames(data.locations),
  });
  if (!completion || completion.offers.length === 0) return null;
  const start = $cursor.start();
  const { part, offers, insert } = completion;
  return { key: `${start}:${part}`, open: { from: start + completion.from, to: $cursor.pos, offers, selected: 0, part, insert } };
}

function nextState(tr: Transaction, prev: CompletionState, state: EditorState): CompletionState {
  const vocabulary = updateVocabulary(prev.vocabulary, tr);
  const meta = tr.getMeta(completionKey) as Meta | undefined;
  if (meta && 'select' in meta && prev.open) return { ...prev, vocabulary, open: { ...prev.open, selected: meta.select } };
  // Only typing opens the popup; moving the cursor keeps it where it still applies, and closes it elsewhere.
  if (!tr.docChanged && !tr.selectionSet && !meta) return vocabulary === prev.vocabulary ? prev : { ...prev, vocabulary };
  const withVocabulary = { ...prev, vocabulary };
  const found = find(state, vocabulary);
  // Accepting a heading's prefix goes on to its location; otherwise the accepted part is done.
  if (meta && 'accepted' in meta && found && found.open.part !== meta.accepted) return { vocabulary, open: found.open, dismissed: null };
  if (meta && ('dismiss' in meta || 'accepted' in meta)) return { vocabulary, open: null, dismissed: found?.key ?? null };
  if (!found || found.key === prev.dismissed) return { ...withVocabulary, open: null, dismissed: found ? prev.dismissed : null };
  if (!tr.docChanged && !prev.open) return withVocabulary;
  const keep = prev.open && prev.open.offers.map((o) => o.label).join('\n') === found.open.offers.map((o) => o.label).join('\n');
  return { vocabulary, open: { ...found.open, selected: keep ? prev.open!.selected : 0 }, dismissed: null };
}

export function acceptCompletion(view: EditorView, index?: number): boolean {
  const open = completionKey.getState(view.state)?.open;
  const offer = open?.offers[index ?? open.selected];
  if (!open || !offer) return false;
  const text = open.insert(offer);
  const tr = view.state.tr.insertText(text, open.from, open.to);
  tr.setSelection(TextSelection.create(tr.doc, open.from + text.length)).setMeta(completionKey, { accepted: open.part } satisfies Meta);
  view.dispatch(tr.scrollIntoView());
  return true;
}

function moveSelection(view: EditorView, step: 1 | -1): boolean {
  const open = completionKey.getState(view.state)?.open;
  if (!open) return false;
  const count = open.offers.length;
  view.dispatch(view.state.tr.setMeta(completionKey, { select: (open.selected + step + count) % count } satisfies Meta));
  return true;
}

function dismiss(view: EditorView): boolean {
  if (!completionKey.getState(view.state)?.open) return false;
  view.dispatch(view.state.tr.setMeta(completionKey, { dismiss: true } satisfies Meta));
  return true;
}

export function completionPlugin(): Plugin<CompletionState> {
  return new Plugin<CompletionState>({
    key: completionKey,
    state: {
      init: (_, state) => ({ vocabulary: vocabularyOf(state.doc), open: null, dismissed: null }),
      apply: (tr, prev, _old, state) => nextState(tr, prev, state),
    },
    view: (view) => new CompletionPopup(view),
    props: {
      handleDOMEvents: {
        // A click elsewhere closes it (a press on one of its rows keeps the focus in the editor).
        blur: (view) => (dismiss(view), false),
      },
    },
  });
}

// Between the mention popup (whose keys come first) and the screenplay keys (Enter's flow, Tab's cycling).
export const Completion = Extension.create({
  name: 'completion',
  priority: screenplayShortcutsPriority + 2,
  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => acceptCompletion(editor.view),
      Tab: ({ editor }) => acceptCompletion(editor.view),
      Escape: ({ editor }) => dismiss(editor.view),
      ArrowDown: ({ editor }) => moveSelection(editor.view, 1),
      ArrowUp: ({ editor }) => moveSelection(editor.view, -1),
    };
  },
  addProseMirrorPlugins() {
    return [completionPlugin()];
  },
});
