// Where pages break, from the measured boxes alone: pure arithmetic, no DOM.
import type { PageGeometry } from './pageSettings';

// One block that holds lines (a text block) or is one piece (a rule), as it lies without any page break.
export interface BoxMetrics {
  // From the bottom edge of the box before (or the top of page 1's text area) to this box's top edge.
  gapBefore: number;
  // From the box's top edge to its first line, and from its last line to its bottom edge.
  padTop: number;
  padBottom: number;
  // Heights of its lines, top to bottom; a box that holds no lines is one line of its own height.
  lines: readonly number[];
}

// Where the flow stands before a box: the bottom edge of the box before it, and the page holding that edge's line.
export interface FlowPoint {
  y: number;
  page: number;
}

// Extra space put before `line` of box `box` so that the line starts at the top of the text area of `page`.
export interface PageBreak {
  box: number;
  line: number;
  height: number;
  page: number;
}

export interface FlowResult {
  // points[i - from] is the point before box i; the last one is the point after the last box. A flow that rejoined
  // an earlier one stops there: its points end before box `rejoined`, and `pageCount` counts only the pages it reached.
  points: FlowPoint[];
  breaks: PageBreak[];
  pageCount: number;
  rejoined?: number;
}

const tolerance = 0.01;

// Sixty-fourths of a pixel, the unit WebKit lays out in: a height drawn exactly as computed keeps the flow's
// arithmetic equal to the drawn layout over hundreds of pages, and an unchanged break compares equal to the one drawn.
export const roundPx = (value: number) => Math.round(value * 64) / 64;

export function startPoint(geometry: PageGeometry): FlowPoint {
  return { y: geometry.textTop, page: 0 };
}

// `rejoins` says whether the flow, standing before box `index` at `point`, is where an earlier flow of the same
// boxes stood: from there on it would repeat that flow exactly, so it stops (an edit that moves no line past a page's
// end costs the boxes up to the next unchanged one, not every box to the end of the script).
export function flowBoxes(
  boxes: readonly BoxMetrics[],
  geometry: PageGeometry,
  from = 0,
  start: FlowPoint = startPoint(geometry),
  rejoins?: (index: number, point: FlowPoint) => boolean,
): FlowResult {
  const { stride, textTop, textBottom } = geometry;
  const points: FlowPoint[] = [];
  const breaks: PageBreak[] = [];
  let { y, page } = start;
  for (let index = from; index < boxes.length; index++) {
    const point = { y, page };
    if (index > from && rejoins?.(index, point)) return { points, breaks, pageCount: page + 1, rejoined: index };
    points.push(point);
    const box = boxes[index]!;
    const boxTop = y + box.gapBefore;
    let lineTop = boxTop + box.padTop;
    box.lines.forEach((height, line) => {
      // A line that is already first on its page stays, even when it is taller than the text area.
      const anchor = line === 0 ? boxTop : lineTop;
      if (lineTop + height > page * stride + textBottom + tolerance && anchor > page * stride + textTop + tolerance) {
        let next = page + 1;
        while (next * stride + textTop < anchor) next++;
        const space = roundPx(next * stride + textTop - anchor);
        breaks.push({ box: index, line, height: space, page: next });
        lineTop += space;
        page = next;
      }
      lineTop += height;
    });
    y = lineTop + box.padBottom;
  }
  points.push({ y, page });
  return { points, breaks, pageCount: page + 1 };
}
