// Draws the suggestion popup in the window's body, under the typed at sign and query (above when there is no room).
import type { SuggestionOptions, SuggestionProps } from '@tiptap/suggestion';
import { createRef } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { MentionList, type MentionListHandle } from './MentionList';
import type { MentionItem } from './mentionItems';

type Render = NonNullable<SuggestionOptions<MentionItem, MentionItem>['render']>;
type Props = SuggestionProps<MentionItem, MentionItem>;

const popupKeys = new Set(['ArrowUp', 'ArrowDown', 'Enter']);

// Same rows, same list: the highlight stays; any other list starts again at the first row.
const listKey = (items: readonly MentionItem[]) => JSON.stringify(items.map(({ id, label, type }) => [id, label, type]));

export const mentionPopup: Render = () => {
  let root: Root | null = null;
  let unmount: (() => void) | null = null;
  const list = createRef<MentionListHandle>();

  // While the items of a new query are on their way the previous rows stay.
  const draw = (props: Props) => {
    if (!root || props.loading) return;
    const { items, command } = props;
    flushSync(() => root!.render(<MentionList key={listKey(items)} ref={list} items={items} command={command} />));
  };

  return {
    onStart(props) {
      const element = document.createElement('div');
      element.className = 'mention-popup';
      root = createRoot(element);
      draw(props);
      unmount = props.mount(element);
    },
    onUpdate: draw,
    onKeyDown({ event }) {
      // The suggestion itself closes on Escape and stays dismissed for this query.
      if (event.key === 'Escape') return true;
      return list.current ? list.current.onKeyDown(event) : popupKeys.has(event.key);
    },
    onExit() {
      unmount?.();
      unmount = null;
      const closing = root;
      root = null;
      // Later, as the click that chose a row may still be running inside this root.
      queueMicrotask(() => closing?.unmount());
    },
  };
};
