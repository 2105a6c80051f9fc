// The Standard page on screen: 96 px to the inch, Courier Prime at 12 pt (16 px), 6 lines (16 px) and 10 characters to the inch.
export type PaperSize = 'letter' | 'a4';

export const pxPerInch = 96;
export const linePx = 16;
export const linesPerPage = 54;
// The text area starts 1 in down on either paper; the page number's baseline is 0.5 in down, its right edge at 7.5 in.
export const textTopPx = pxPerInch;
export const pageGapPx = 40;

export interface PaperGeometry {
  width: number;
  height: number;
  // From the text area's last row to the page's foot.
  bottom: number;
  // From one page's top edge to the next one's.
  stride: number;
}

// A4 as PostScript points, as the PDF sizes it, so that both agree to the fraction of a pixel.
export function paperGeometry(paper: PaperSize): PaperGeometry {
  const width = paper === 'a4' ? (595.276 / 72) * pxPerInch : 8.5 * pxPerInch;
  const height = paper === 'a4' ? (841.89 / 72) * pxPerInch : 11 * pxPerInch;
  return { width, height, bottom: height - textTopPx - linesPerPage * linePx, stride: height + pageGapPx };
}

// Left edges in inches from the page's edge and line widths in characters, as the layout engine sets them.
export interface ElementColumn {
  left: number;
  columns: number;
}

const columns: Record<string, ElementColumn> = {
  sceneHeading: { left: 1.5, columns: 60 },
  action: { left: 1.5, columns: 60 },
  shot: { left: 1.5, columns: 60 },
  character: { left: 3.7, columns: 38 },
  parenthetical: { left: 3.1, columns: 20 },
  dialogue: { left: 2.5, columns: 35 },
  transition: { left: 5.5, columns: 20 },
};

// Every other block prints as action.
export function elementColumn(type: string): ElementColumn {
  return columns[type] ?? columns.action!;
}

// Scene headings and cues print in capitals.
export const capitalTypes: ReadonlySet<string> = new Set(['sceneHeading', 'character']);

export const cueLeft = 3.7;
