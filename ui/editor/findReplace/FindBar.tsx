// The find bar over the script: the query with its match-case and whole-word switches, the count, the way
// between matches and, on Ctrl+H, the replace row. The editor holds the state; the bar draws it and sends commands.
import type { Editor } from '@tiptap/core';
import type { Command } from '@tiptap/pm/state';
import { CaseSensitive, ChevronDown, ChevronUp, Replace, WholeWord, X } from 'lucide-react';
import { memo, useCallback, useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { closeFind, findStep, openFind, replaceAll, replaceCurrent, setFindQuery, showReplace } from './commands';
import type { FindQuery } from './findMatches';
import { currentIndex, findState, type FindState } from './findState';
import './FindBar.css';
import './findReplace.css';

interface Shown {
  state: FindState;
  index: number;
}

// "3 of 41", "No matches", or nothing before anything is typed.
export function countLabel(query: FindQuery, index: number, total: number): string {
  if (!query.text) return '';
  if (!total) return 'No matches';
  return `${index || '?'} of ${total}`;
}

function useFindState(editor: Editor): Shown {
  const shown = useRef<Shown | null>(null);
  const subscribe = useCallback(
    (changed: () => void) => {
      editor.on('transaction', changed);
      return () => void editor.off('transaction', changed);
    },
    [editor],
  );
  const snapshot = useCallback(() => {
    const state = findState(editor.state);
    if (shown.current?.state !== state) shown.current = { state, index: state.open ? currentIndex(state) : 0 };
    return shown.current;
  }, [editor]);
  return useSyncExternalStore(subscribe, snapshot);
}

// Ctrl/Cmd with the key and nothing else but perhaps Shift.
function modKey(event: { ctrlKey: boolean; metaKey: boolean; altKey: boolean; key: string }, key: string): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === key;
}

function FindBarBody({ editor }: { editor: Editor }) {
  const { state, index } = useFindState(editor);
  const [replacement, setReplacement] = useState('');
  const findField = useRef<HTMLInputElement>(null);
  const replaceField = useRef<HTMLInputElement>(null);
  const run = useCallback((command: Command) => !editor.isDestroyed && command(editor.state, editor.view.dispatch), [editor]);

  // Every Ctrl+F or Ctrl+H, the bar open or not, puts the typing in the bar.
  const { open, replacing, focusRequests, focusField, query } = state;
  useEffect(() => {
    if (!open || !focusRequests) return;
    const field = focusField === 'replace' ? replaceField.current : findField.current;
    field?.focus();
    field?.select();
  }, [open, focusRequests, focusField]);

  // The keys also work where the focus is neither in the editor nor in the bar (the toolbar, the page itself).
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const target = event.target instanceof HTMLElement ? event.target : null;
      if (target?.closest('[role="dialog"], input, textarea, select, [contenteditable="true"]')) return;
      let command: Command | null = null;
      if (event.key === 'Escape' && (!target || target === document.body)) command = closeFind;
      else if (modKey(event, 'f')) command = openFind(false);
      else if (modKey(event, 'h')) command = openFind(true);
      else if (event.key === 'F3') command = findStep(event.shiftKey ? -1 : 1);
      if (!command) return;
      event.preventDefault();
      if (run(command) && command === closeFind) editor.view.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [run, editor]);

  if (!open) return null;

  const setQuery = (change: Partial<FindQuery>) => run(setFindQuery({ ...query, ...change }));
  const close = () => {
    run(closeFind);
    editor.view.focus();
  };
  // Keys of the whole bar, its buttons included.
  const onBarKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') close();
    else if (event.key === 'F3') run(findStep(event.shiftKey ? -1 : 1));
    else if (modKey(event, 'f')) run(openFind(false));
    else if (modKey(event, 'h')) run(openFind(true));
    else return;
    event.preventDefault();
    event.stopPropagation();
  };
  const onFindKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    run(findStep(event.shiftKey ? -1 : 1));
  };
  const onReplaceKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    run(replaceCurrent(replacement));
  };

  // The button may be disabled by what it did, which would drop the focus out of the bar.
  const replaceWith = (command: (text: string) => Command) => {
    run(command(replacement));
    replaceField.current?.focus();
  };

  const label = countLabel(query, index, state.total);
  return (
    <div className="find-bar" role="search" aria-label="Find and replace" onKeyDown={onBarKey}>
      <div className="find-row">
        <input dir="auto" ref={findField} className="find-field" type="text" aria-label="Find" placeholder="Find" spellCheck={false}
          value={query.text} onChange={(event) => setQuery({ text: event.target.value })} onKeyDown={onFindKey} />
        <button className={query.caseSensitive ? 'find-toggle on' : 'find-toggle'} title="Match Case" aria-label="Match Case"
          aria-pressed={query.caseSensitive} onClick={() => setQuery({ caseSensitive: !query.caseSensitive })}>
          <CaseSensitive size={16} />
        </button>
        <button className={query.wholeWord ? 'find-toggle on' : 'find-toggle'} title="Whole Word" aria-label="Whole Word"
          aria-pressed={query.wholeWord} onClick={() => setQuery({ wholeWord: !query.wholeWord })}>
          <WholeWord size={16} />
        </button>
        <span className={state.total || !query.text ? 'find-count' : 'find-count none'} aria-live="polite">{label}</span>
        <button className="icon-button find-button" title="Previous Match (Shift+Enter)" aria-label="Previous Match"
          disabled={!state.total} onClick={() => run(findStep(-1))}>
          <ChevronUp size={16} />
        </button>
        <button className="icon-button find-button" title="Next Match (Enter)" aria-label="Next Match"
          disabled={!state.total} onClick={() => run(findStep(1))}>
          <ChevronDown size={16} />
        </button>
        <button className={replacing ? 'find-toggle on' : 'find-toggle'} title="Replace (Ctrl+H)" aria-label="Show Replace"
          aria-pressed={replacing} onClick={() => run(showReplace(!replacing))}>
          <Replace size={16} />
        </button>
        <button className="icon-button find-button" title="Close (Escape)" aria-label="Close Find" onClick={close}>
          <X size={16} />
        </button>
      </div>
      {replacing && (
        <div className="find-row">
          <input dir="auto" ref={replaceField} className="find-field" type="text" aria-label="Replace with" placeholder="Replace with" spellCheck={false}
            value={replacement} onChange={(event) => setReplacement(event.target.value)} onKeyDown={onReplaceKey} />
          <button className="find-text-button" disabled={!state.current} onClick={() => replaceWith(replaceCurrent)}>
            Replace
          </button>
          <button className="find-text-button" disabled={!state.total} onClick={() => replaceWith(replaceAll)}>
            Replace All
          </button>
        </div>
      )}
    </div>
  );
}

// It follows the editor's transactions itself: the application rendering around it leaves it alone.
export const FindBar = memo(FindBarBody);
