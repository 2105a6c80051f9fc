// The two ways a page break is drawn: a larger top margin on a box that starts a page, a spacer before a later line.
import { Decoration } from '@tiptap/pm/view';
import type { LeafBox } from './boxes';

export interface BreakSpec {
  pageBreak: true;
  line: number;
  height: number;
  // Only on a margin break: the whole top margin the box is given.
  margin?: number;
}

export const breakSpec = (decoration: Decoration): BreakSpec => decoration.spec as BreakSpec;

// The margin replaces the collapsed gap above the box, so the box moves down by exactly `height`.
export function marginBreak(box: LeafBox, margin: number, height: number): Decoration {
  const spec: BreakSpec = { pageBreak: true, line: 0, height, margin };
  return Decoration.node(box.pos, box.end, { style: `margin-top: ${margin}px` }, spec);
}

function spacer(height: number): HTMLElement {
  const element = document.createElement('span');
  element.className = 'page-break';
  element.style.height = `${height}px`;
  return element;
}

// A block inside the line flow ends the line before it and pushes the rest down by its height; no float is involved.
// `marks: []` keeps it out of mark elements, so it never sits inside an inline box.
export function lineBreakWidget(pos: number, line: number, height: number): Decoration {
  return Decoration.widget(pos, () => spacer(height), {
    side: -1,
    marks: [],
    ignoreSelection: true,
    key: `page-break-${height}`,
    pageBreak: true,
    line,
    height,
  });
}
