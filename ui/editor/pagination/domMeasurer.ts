// Reads box metrics from the laid-out DOM: one rectangle per box, styles read once per kind of block.
import type { EditorView } from '@tiptap/pm/view';
import type { LeafBox } from './boxes';
import type { Measurer, Spacer } from './measurer';
import type { BoxMetrics } from './pageBreaks';

interface BoxStyle {
  padTop: number;
  padBottom: number;
  lineHeight: number;
}

const px = (value: string) => parseFloat(value) || 0;

function lineHeightOf(style: CSSStyleDeclaration): number {
  return px(style.lineHeight) || 1.2 * px(style.fontSize);
}

function rectOf(view: EditorView, box: LeafBox): DOMRect | null {
  const dom = view.nodeDOM(box.pos);
  return dom instanceof Element ? dom.getBoundingClientRect() : null;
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

  function measureBox(view: EditorView, box: LeafBox, prevBottom: number): [BoxMetrics, number] {
    const dom = view.nodeDOM(box.pos);
    if (!(dom instanceof Element)) return [{ gapBefore: 0, padTop: 0, padBottom: 0, lines: [0] }, prevBottom];
    const rect = dom.getBoundingClientRect();
    const gapBefore = rect.top - prevBottom;
    if (!box.node.isTextblock) return [{ gapBefore, padTop: 0, padBottom: 0, lines: [rect.height] }, rect.bottom];
    const { padTop, padBottom, lineHeight } = styleOf(dom, box);
    const content = Math.max(0, rect.height - padTop - padBottom);
    // Every line of a block has the block's line height, so the lines share its content height equally.
    const count = lineHeight > 0 ? Math.max(1, Math.round(content / lineHeight)) : 1;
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
      const origin = view.dom.getBoundingClientRect().top + px(getComputedStyle(view.dom).paddingTop);
      let prevBottom = from === 0 ? origin : (rectOf(view, boxes[from - 1]!)?.bottom ?? origin);
      const metrics: BoxMetrics[] = [];
      for (let index = from; index < to; index++) {
        const [box, bottom] = measureBox(view, boxes[index]!, prevBottom);
        metrics.push(box);
        prevBottom = bottom;
      }
      return metrics;
    },

    // Binary search for the first position whose character lies on the line, in the box's spacer-free coordinates.
    lineStart(view, box, metrics, line, spacers: readonly Spacer[]) {
      const top = (rectOf(view, box)?.top ?? 0) + metrics.padTop;
      const boundary = top + metrics.lines.slice(0, line).reduce((sum, height) => sum + height, 0);
      const naturalMiddle = (pos: number) => {
        const { top: charTop, bottom } = view.coordsAtPos(pos, 1);
        const above = spacers.reduce((sum, spacer) => (spacer.pos <= pos ? sum + spacer.height : sum), 0);
        return (charTop + bottom) / 2 - above;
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
