// The find bar's commands. Moving between matches selects the current match in the editor (the editor keeps its
// focus where it is), so closing the bar leaves the cursor there.
import { closeHistory } from '@tiptap/pm/history';
import { TextSelection, type Command, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { FindQuery } from './findMatches';
import { applyFind, findKey, findState, listMatches, type FindAction } from './findState';

function act(tr: Transaction, action: FindAction): Transaction {
  return tr.setMeta(findKey, action);
}

// Works the action out here, so the transaction that carries it also selects the match it makes current (the
// editor then reports the selection as any other; a selection set by a later, appended transaction it would not).
function actAndSelect(state: EditorState, tr: Transaction, action: FindAction): Transaction {
  let next = applyFind(findState(state), act(tr, action));
  const { current } = next;
  if (current) {
    next = { ...next, reveals: next.reveals + 1 };
    tr.setSelection(TextSelection.create(tr.doc, current.from, current.to)).scrollIntoView();
  }
  return act(tr, { type: 'set', state: next });
}

// A selection within one run of text, short and on one line, becomes the query when the bar opens.
function selectedQuery(state: EditorState): string | null {
  const { from, to, empty, $from } = state.selection;
  if (empty || !$from.sameParent(state.selection.$to)) return null;
  const text = state.doc.textBetween(from, to, '\n', '\n');
  return text.length <= 200 && !text.includes('\n') ? text : null;
}

export function openFind(replacing = false): Command {
  return (state, dispatch) => {
    if (dispatch) {
      const text = selectedQuery(state);
      const query = text ? { ...findState(state).query, text } : null;
      dispatch(actAndSelect(state, state.tr, { type: 'open', replacing, query }));
    }
    return true;
  };
}

// Leaves the editor's selection on the current match.
export const closeFind: Command = (state, dispatch) => {
  const find = findState(state);
  if (!find.open) return false;
  if (dispatch) {
    const tr = act(state.tr, { type: 'close' });
    if (find.current) tr.setSelection(TextSelection.create(state.doc, find.current.from, find.current.to));
    dispatch(tr);
  }
  return true;
};

export function setFindQuery(query: FindQuery): Command {
  return (state, dispatch) => {
    if (!findState(state).open) return false;
    dispatch?.(actAndSelect(state, state.tr, { type: 'query', query }));
    return true;
  };
}

export function showReplace(replacing: boolean): Command {
  return (state, dispatch) => {
    dispatch?.(act(state.tr, { type: 'replacing', replacing }));
    return true;
  };
}

export function findStep(direction: 1 | -1): Command {
  return (state, dispatch) => {
    const find = findState(state);
    if (!find.open || !find.total) return false;
    dispatch?.(actAndSelect(state, state.tr, { type: 'step', direction }));
    return true;
  };
}

// Replaces `from`..`to` with `text` in the marks the replaced text starts with.
function replaceRange(tr: Transaction, from: number, to: number, text: string): void {
  if (!text) {
    tr.delete(from, to);
    return;
  }
  const marks = tr.doc.nodeAt(from)?.marks ?? [];
  tr.replaceWith(from, to, tr.doc.type.schema.text(text, marks));
}

// Replaces the current match and moves on to the next one.
export function replaceCurrent(replacement: string): Command {
  return (state, dispatch) => {
    const { open, current } = findState(state);
    if (!open || !current) return false;
    if (dispatch) {
      const tr = closeHistory(state.tr);
      replaceRange(tr, current.from, current.to, replacement);
      dispatch(actAndSelect(state, tr, { type: 'replaced', after: tr.mapping.map(current.to) }));
    }
    return true;
  };
}

// Every match at once, in one transaction: one step of undo.
export function replaceAll(replacement: string): Command {
  return (state, dispatch) => {
    const find = findState(state);
    if (!find.open || !find.total) return false;
    if (dispatch) {
      const matches = listMatches(find);
      const tr = closeHistory(state.tr);
      // From the end, so the positions still to replace do not move.
      for (let i = matches.length - 1; i >= 0; i--) replaceRange(tr, matches[i]!.from, matches[i]!.to, replacement);
      dispatch(act(tr, { type: 'replaced', after: tr.mapping.map(state.selection.from) }));
    }
    return true;
  };
}
