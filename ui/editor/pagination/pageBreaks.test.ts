import { describe, expect, test } from 'vitest';
import { flowBoxes, type BoxMetrics, type PageBreak } from './pageBreaks';
import { pageGeometry, type PageGeometry } from './pageSettings';

// Pages 120 apart with a text area from 10 to 100: nine 10 px lines per page, then the footer, the gap, the next header.
const small: PageGeometry = { stride: 120, textTop: 10, textBottom: 100 };

const box = (lines: number, gapBefore = 0, lineHeight = 10, pad = 0): BoxMetrics => ({
  gapBefore,
  padTop: pad,
  padBottom: pad,
  lines: Array.from({ length: lines }, () => lineHeight),
});

describe('page breaks', () => {
  test.each<[string, BoxMetrics[], Omit<PageBreak, 'page'>[], number]>([
    ['a block that fits stays on page 1', [box(3)], [], 1],
    ['a block ending exactly at the footer still fits', [box(9)], [], 1],
    ['the tenth line starts page 2 after the footer, the gap and the header', [box(10)], [{ box: 0, line: 9, height: 30 }], 2],
    ['a block is split at a line boundary', [box(5), box(5, 10)], [{ box: 1, line: 3, height: 30 }], 2],
    // Its space above stays on page 1: the block's first line starts right at page 2's text area.
    ['a block whose first line does not fit moves whole', [box(8), box(2, 5)], [{ box: 1, line: 0, height: 35 }], 2],
    ['a long block runs over several pages', [box(25)], [{ box: 0, line: 9, height: 30 }, { box: 0, line: 18, height: 30 }], 3],
    ['inner padding moves with the block', [box(8), box(2, 0, 10, 5)], [{ box: 1, line: 0, height: 40 }], 2],
    // It reaches into page 3's text area, so the line after it starts page 4.
    ['a line taller than the text area stays at its page top', [box(9), box(1, 0, 150), box(1)],
      [{ box: 1, line: 0, height: 30 }, { box: 2, line: 0, height: 90 }], 4],
  ])('%s', (_name, boxes, breaks, pageCount) => {
    const result = flowBoxes(boxes, small);
    expect(result.breaks.map(({ box: index, line, height }) => ({ box: index, line, height }))).toEqual(breaks);
    expect(result.pageCount).toBe(pageCount);
  });

  test('the flow resumed at any box gives the same breaks as a flow from the start', () => {
    const boxes = [box(4), box(7, 12), box(1, 8), box(12, 20), box(3, 5), box(9, 10), box(2, 6)];
    const whole = flowBoxes(boxes, small);
    for (let from = 0; from <= boxes.length; from++) {
      const resumed = flowBoxes(boxes, small, from, whole.points[from]);
      expect(resumed.breaks).toEqual(whole.breaks.filter((pageBreak) => pageBreak.box >= from));
      expect(resumed.pageCount).toBe(whole.pageCount);
    }
  });

  test('the page count is exact: the last page ends with its footer, whatever space follows the last line', () => {
    const lastLineAtFooter = [box(8), { ...box(1), padBottom: 60 }];
    expect(flowBoxes(lastLineAtFooter, small).pageCount).toBe(1);
    expect(flowBoxes([], small).pageCount).toBe(1);
  });
});

describe('on the real page', () => {
  // Lines of 1.2 times the font size; the footer is one such line.
  const lines = (count: number, fontSize: number) => flowBoxes([box(count, 0, 1.2 * fontSize)], pageGeometry(1.2 * fontSize));

  test.each([
    [16, 48],
    [20, 38],
  ])('at %i px a page holds %i lines; the next line starts page 2 at its top margin and header', (fontSize, perPage) => {
    expect(lines(perPage, fontSize).pageCount).toBe(1);
    const over = lines(perPage + 1, fontSize);
    expect(over.pageCount).toBe(2);
    const lineTop = 106 + perPage * 1.2 * fontSize;
    expect(over.breaks).toEqual([{ box: 0, line: perPage, height: Math.round((1209 + 106 - lineTop) * 64) / 64, page: 1 }]);
  });
});
