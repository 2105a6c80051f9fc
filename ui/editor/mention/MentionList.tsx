// The popup's list: one row per item with its kind, the highlighted row chosen with the keys or the mouse.
import { useImperativeHandle, useRef, useState, type Ref } from 'react';
import type { MentionItem } from './mentionItems';
import './MentionList.css';

export interface MentionListHandle {
  // True when the key was the list's to answer.
  onKeyDown(event: KeyboardEvent): boolean;
}

export interface MentionListProps {
  items: readonly MentionItem[];
  command(item: MentionItem): void;
  ref?: Ref<MentionListHandle>;
}

// ArrowDown and ArrowUp wrap around the ends of the list.
export function moveHighlight(index: number, count: number, step: 1 | -1): number {
  return count === 0 ? 0 : (index + step + count) % count;
}

// A new list starts a new component (the caller keys it by its items), so the first row is highlighted again.
export function MentionList({ items, command, ref }: MentionListProps) {
  const [selected, setSelected] = useState(0);
  // Keys may come faster than React draws; they read and move this copy.
  const current = useRef(0);
  const select = (index: number) => {
    current.current = index;
    setSelected(index);
  };
  const choose = (index: number) => {
    const item = items[index];
    if (item) command(item);
  };

  useImperativeHandle(ref, () => ({
    onKeyDown(event) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        select(moveHighlight(current.current, items.length, event.key === 'ArrowDown' ? 1 : -1));
        return true;
      }
      // Enter never makes a new line while the list is open, even when there is nothing to insert.
      if (event.key === 'Enter') {
        choose(current.current);
        return true;
      }
      return false;
    },
  }));

  return (
    <div className="mention-list" role="listbox">
      {items.length === 0 ? (
        <div className="mention-empty">No result found</div>
      ) : (
        items.map((item, index) => (
          <button
            key={`${item.type}:${item.id}:${index}`}
            type="button"
            role="option"
            aria-selected={index === selected}
            className={index === selected ? 'mention-row is-selected' : 'mention-row'}
            // The editor keeps the focus and the selection while a row is pressed.
            onMouseDown={(event) => event.preventDefault()}
            onMouseEnter={() => select(index)}
            onClick={() => choose(index)}
          >
            <span className="mention-label">{item.label}</span>
            <span className="mention-kind">{item.type}</span>
          </button>
        ))
      )}
    </div>
  );
}
