// ProseMirror keeps what is in view in place across an update that does not scroll to the selection: unless the
// engine anchors scrolling itself (then the style has `overflowAnchor`), it hit-tests the view line by line for an
// element at its top and reads the layout before and after the update. WebKit has no scroll anchoring, so each
// redraw of the page breaks paid for two forced layouts and the hit tests (10-20 ms at 120 pages). A redraw whose
// changes all lie below the top of the view cannot move what is in view, and is dispatched without them.
import type { Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

function scrollParent(element: Element): Element | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const { overflowY } = getComputedStyle(parent);
    if (overflowY === 'auto' || overflowY === 'scroll') return parent;
  }
  return null;
}

// Whether a change that starts right after `above` (null: at the top of the document) lies below the top of the view.
function changeBelowViewTop(view: EditorView, above: Node | null): boolean {
  const edge = above instanceof Element ? above.getBoundingClientRect().bottom : above ? Number.NEGATIVE_INFINITY : view.dom.getBoundingClientRect().top;
  const scroller = scrollParent(view.dom);
  return edge >= Math.max(0, scroller ? scroller.getBoundingClientRect().top : 0);
}

// Dispatches `tr`, whose changes start right after `above`, without ProseMirror's scroll keeping when they lie wholly
// below the top of the view.
export function dispatchChangeAfter(view: EditorView, above: Node | null, tr: Transaction): void {
  const style = view.dom.style as { overflowAnchor?: string };
  if (style.overflowAnchor != null || !changeBelowViewTop(view, above)) return view.dispatch(tr);
  style.overflowAnchor = 'auto';
  try {
    view.dispatch(tr);
  } finally {
    Reflect.deleteProperty(style, 'overflowAnchor');
  }
}
