// Reads box metrics from the laid-out DOM: one rectangle per box, styles read once per kind of block.
// Everything it returns is in layout pixels: a scaled view (a transform on an ancestor) is read through its scale.
import type { EditorView } from '@tiptap/pm/view';
import type { LeafBox } from './boxes';
import type { Measurer, Spacer } from './measurer';
import type { BoxMetrics } from './pageBreaks';
import { viewIndex } from './viewIndex';

interface BoxStyle {
  padTop: number;
  padBottom: number;
  // The line height the style asks for, and the distance between lines as laid out, once a block of this kind
  // has been seen. WebKit gives each line a whole number of pixels (19 for 1.2 × 16 px), so the two can differ.
  lineHeight: number;
  pitch?: number;
}

const px = (value: string) => parseFloat(value) || 0;

// One range for every read: the engine keeps each Range it ever made up to date on every change of the document
// until it is collected, so the tens of thousands a long script's pages take made each later insertion slow.
let sharedRange: Range | null = null;
function rangeFor(): Range {
  sharedRange ??= document.createRange();
  return sharedRange;
}

function lineHeightOf(style: CSSStyleDeclaration): number {
  return px(style.lineHeight) || 1.2 * px(style.fontSize);
}

function rectOf(view: EditorView, box: LeafBox): DOMRect | null {
  const dom = viewIndex(view).nodeDOM(box.pos);
  return dom instanceof Element ? dom.getBoundingClientRect() : null;
}

// Screen pixels per layout pixel: 1 unless an ancestor of the editor is scaled.
export function scaleOf(element: HTMLElement): number {
  const width = element.offsetWidth;
  return width > 0 ? element.getBoundingClientRect().width / width : 1;
}

// The number of lines the laid-out text of `element` takes: its text rectangles grouped by their top edge.
function countLines(element: Element, lineHeight: number): number {
  const range = rangeFor();
  range.selectNodeContents(element);
  const tops = [...range.getClientRects()].filter((rect) => rect.height > 0).map((rect) => rect.top).sort((a, b) => a - b);
  let count = 0;
  let lineTop = -Infinity;
  for (const top of tops) {
    if (top - lineTop > lineHeight / 2) {
      count++;
      lineTop = top;
    }
  }
  return Math.max(1, count);
}

// The rectangle of what follows `pos` in its line: a character, or an inline node such as a mention.
// A character that starts a wrapped line also reports an empty rectangle at the end of the line before
// (its start is the line break, which ends the line above), so the widest rectangle is the one it is drawn in.
function rectAfter(view: EditorView, pos: number): DOMRect | null {
  const { node, offset } = viewIndex(view).domAtPos(pos, 1);
  const range = rangeFor();
  if (node.nodeType === Node.TEXT_NODE && offset < (node as Text).length) {
    range.setStart(node, offset);
    range.setEnd(node, offset + 1);
  } else {
    const next = node.nodeType === Node.TEXT_NODE ? null : node.childNodes[offset];
    if (!(next instanceof Element) || next.classList.contains('page-break')) return null;
    range.selectNode(next);
  }
  let widest: DOMRect | null = null;
  for (const rect of range.getClientRects()) if (!widest || rect.width >= widest.width) widest = rect;
  return widest;
}

export function createDomMeasurer(): Measurer {
  let styles = new Map<string, BoxStyle>();

  // Padding and line height follow from the block's kind, so one read serves every block of that kind.
  function styleOf(element: Element, box: LeafBox): BoxStyle {
    const key = `${box.node.type.name}:${String(box.node.attrs.level ?? '')}`;
    let style = styles.get(key);
    if (!style) {
      const computed = getComputedStyle(element);
      style = {
        padTop: px(computed.paddingTop) + px(computed.borderTopWidth),
        padBottom: px(computed.paddingBottom) + px(computed.borderBottomWidth),
        lineHeight: lineHeightOf(computed),
      };
      styles.set(key, style);
    }
    return style;
  }

  // The first block of a kind tells its line pitch: a one-line block by its height, a longer one by its lines.
  // A block whose lines are not all alike (a taller picture or symbol in one) tells nothing and is passed over.
  function pitchOf(element: Element, style: BoxStyle, content: number): number {
    if (style.pitch) return style.pitch;
    if (content <= 0) return style.lineHeight;
    const count = content < 1.5 * style.lineHeight ? 1 : countLines(element, style.lineHeight);
    const pitch = content / count;
    if (Math.abs(pitch - style.lineHeight) > style.lineHeight / 4) return style.lineHeight;
    style.pitch = pitch;
    return pitch;
  }

  function measureBox(view: EditorView, box: LeafBox, prevBottom: number, scale: number): [BoxMetrics, number] {
    const dom = viewIndex(view).nodeDOM(box.pos);
    if (!(dom instanceof Element)) return [{ gapBefore: 0, padTop: 0, padBottom: 0, lines: [0] }, prevBottom];
    const rect = dom.getBoundingClientRect();
    const gapBefore = (rect.top - prevBottom) / scale;
    const height = rect.height / scale;
    if (!box.node.isTextblock) return [{ gapBefore, padTop: 0, padBottom: 0, lines: [height] }, rect.bottom];
    const style = styleOf(dom, box);
    const { padTop, padBottom } = style;
    const content = Math.max(0, height - padTop - padBottom);
    // Every line of a block has the same height, so the lines share its content height equally.
    const pitch = pitchOf(dom, style, content);
    const count = pitch > 0 ? Math.max(1, Math.round(content / pitch)) : 1;
    const lines = Array.from({ length: count }, () => content / count);
    return [{ gapBefore, padTop, padBottom, lines }, rect.bottom];
  }

  return {
    reset() {
      styles = new Map();
    },

    ready(view) {
      return view.dom.isConnected && view.dom.getBoundingClientRect().width > 0;
    },

    footerHeight(view) {
      return lineHeightOf(getComputedStyle(view.dom));
    },

    measureBoxes(view, boxes, from, to) {
      const scale = scaleOf(view.dom);
      const origin = view.dom.getBoundingClientRect().top + px(getComputedStyle(view.dom).paddingTop) * scale;
      let prevBottom = from === 0 ? origin : (rectOf(view, boxes[from - 1]!)?.bottom ?? origin);
      const metrics: BoxMetrics[] = [];
      for (let index = from; index < to; index++) {
        const [box, bottom] = measureBox(view, boxes[index]!, prevBottom, scale);
        metrics.push(box);
        prevBottom = bottom;
      }
      return metrics;
    },

    // Binary search for the first position whose character lies on the line, in the box's spacer-free coordinates.
    lineStart(view, box, metrics, line, spacers: readonly Spacer[]) {
      const scale = scaleOf(view.dom);
      const top = rectOf(view, box)?.top ?? 0;
      // The line's top edge, from the box's top edge; a character belongs to the line its middle lies below.
      const boundary = metrics.padTop + metrics.lines.slice(0, line).reduce((sum, height) => sum + height, 0);
      const naturalMiddle = (pos: number) => {
        const rect = rectAfter(view, pos) ?? view.coordsAtPos(pos, 1);
        const above = spacers.reduce((sum, spacer) => (spacer.pos <= pos ? sum + spacer.height : sum), 0);
        return ((rect.top + rect.bottom) / 2 - top) / scale - above;
      };
      let low = box.pos + 1;
      let high = box.end - 1;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (naturalMiddle(mid) >= boundary) high = mid;
        else low = mid + 1;
      }
      return low;
    },
  };
}
