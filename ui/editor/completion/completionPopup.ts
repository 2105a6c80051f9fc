// The completion's list, drawn with the mention popup's look under the cursor (above it when there is no room).
import type { EditorView } from '@tiptap/pm/view';
import '../mention/MentionList.css';
import { acceptCompletion, completionKey, type OpenCompletion } from './completion';

export class CompletionPopup {
  private element: HTMLDivElement | null = null;
  private shown: OpenCompletion | null = null;
  private frame = 0;

  constructor(private readonly view: EditorView) {
    this.update();
  }

  update(): void {
    const open = completionKey.getState(this.view.state)?.open ?? null;
    if (open === this.shown) return;
    this.shown = open;
    if (!open) {
      this.remove();
      return;
    }
    this.draw(open);
  }

  private draw(open: OpenCompletion): void {
    if (!this.element) {
      this.element = document.createElement('div');
      this.element.className = 'mention-popup completion-popup';
      Object.assign(this.element.style, { position: 'fixed', left: '0px', top: '0px' });
      document.body.append(this.element);
    }
    const list = document.createElement('div');
    list.className = 'mention-list';
    list.setAttribute('role', 'listbox');
    open.offers.forEach((offer, index) => {
      const row = document.createElement('button');
      row.type = 'button';
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', String(index === open.selected));
      row.className = index === open.selected ? 'mention-row is-selected' : 'mention-row';
      const label = document.createElement('span');
      label.className = 'mention-label';
      label.textContent = offer.label;
      const kind = document.createElement('span');
      kind.className = 'mention-kind';
      kind.textContent = offer.kind;
      row.append(label, kind);
      // The editor keeps the focus and the selection while a row is pressed.
      row.addEventListener('mousedown', (event) => event.preventDefault());
      row.addEventListener('click', () => {
        acceptCompletion(this.view, index);
        this.view.focus();
      });
      list.append(row);
    });
    this.element.replaceChildren(list);
    // Placed in the next frame's read pass with the page's own measuring, not by a layout forced mid-edit.
    cancelAnimationFrame(this.frame);
    this.frame = requestAnimationFrame(() => this.place(open));
  }

  private place(open: OpenCompletion): void {
    const element = this.element;
    if (!element || open !== this.shown) return;
    let coords: { left: number; top: number; bottom: number };
    try {
      coords = this.view.coordsAtPos(open.from);
    } catch {
      return;
    }
    const height = element.offsetHeight;
    const below = coords.bottom + 10;
    const top = below + height > window.innerHeight && coords.top - 10 - height > 0 ? coords.top - 10 - height : below;
    Object.assign(element.style, { left: `${Math.round(coords.left)}px`, top: `${Math.round(top)}px` });
  }

  private remove(): void {
    cancelAnimationFrame(this.frame);
    this.element?.remove();
    this.element = null;
  }

  destroy(): void {
    this.remove();
  }
}
