// The host's Standard pages drawn as decorations: a break at every line start the engine chose, the blank lines
// as margins of whole lines, and between pages a gap whose height is arithmetic, carrying "(MORE)" and the cue
// repeated with "(CONT'D)". Nothing is measured: every line is 16 px.
import type { Node as PMNode } from '@tiptap/pm/model';
import { Decoration } from '@tiptap/pm/view';
import { flattenBlocks, lineStarts, plainPrintedText, printedPositions, type FlatBlock } from './flatBlocks';
import {
  cueLeft,
  elementColumn,
  linePx,
  linesPerPage,
  pageGapPx,
  paperGeometry,
  pxPerInch,
  textTopPx,
  type PaperSize,
} from './standardGeometry';

// One page as the host answers it: per block on the page, [block, first row, offset of each line's start...].
export interface StandardViewPage {
  number: number;
  runs: number[][];
  more?: number;
  cont?: string;
  // Cues the engine prints with an added " (CONT'D)" (a continued speech); the block's own text lacks it.
  contd?: number[];
}

export interface StandardViewAnswer {
  pages: StandardViewPage[];
}

export interface PageGapSpec {
  standardGap: true;
  height: number;
  // Offsets inside the gap; null when the page has no such line.
  moreTop: number | null;
  cont: string | null;
  // From the gap's left edge to the cue's column.
  cueShift: number;
}

// Where a block's lines begin on the page, in inches, and how many characters a line holds.
export function blockColumn(block: FlatBlock): { left: number; columns: number } {
  const base = elementColumn(block.node.type.name);
  const setIn = block.indent + block.marker.length;
  if (setIn === 0) return base;
  return { left: base.left + setIn / 10, columns: Math.max(base.columns - setIn, 20) };
}

const speech = new Set(['character', 'parenthetical', 'dialogue']);

// The blank lines the style sheet puts before a block (standardPages.css): two before a heading, none between a
// cue, its parentheticals and its dialogue when they are neighbours, one otherwise. Only where the engine's count
// differs does a block get a margin of its own, so that few blocks carry decorations (each one makes every edit
// costlier to draw).
export function styledBlankLines(block: FlatBlock, headingSpacing: 1 | 2 = 2): number {
  const type = block.node.type.name;
  if (type === 'sceneHeading') return headingSpacing;
  if ((type === 'parenthetical' || type === 'dialogue') && block.previous && speech.has(block.previous.type.name)) return 0;
  return 1;
}

// Whether the browser, left to itself, breaks the lines of `block` from character `from` to `to` where the engine did.
function wrapsAlike(block: FlatBlock, offsets: readonly number[], to: number | undefined): boolean {
  const text = plainPrintedText(block);
  if (text === null) return false;
  const from = offsets[0]!;
  let part = text.slice(from, to);
  if (to !== undefined) part = part.trimEnd();
  const starts = lineStarts(part, blockColumn(block).columns);
  return starts.length === offsets.length && starts.every((start, i) => start + from === offsets[i]);
}

function wrapBreak(pos: number): Decoration {
  return Decoration.widget(
    pos,
    () => {
      const element = document.createElement('span');
      element.className = 'standard-wrap';
      return element;
    },
    { side: -1, marks: [], ignoreSelection: true, key: 'standard-wrap' },
  );
}

function pageGap(pos: number, spec: PageGapSpec): Decoration {
  const render = () => {
    const element = document.createElement('span');
    element.className = 'standard-page-gap';
    element.style.height = `${spec.height}px`;
    const line = (text: string, top: number) => {
      const child = document.createElement('span');
      child.className = 'standard-page-line';
      Object.assign(child.style, { top: `${top}px`, left: `${spec.cueShift}px` });
      child.textContent = text;
      element.append(child);
    };
    if (spec.moreTop !== null) line('(MORE)', spec.moreTop);
    if (spec.cont !== null) line(spec.cont, spec.height - linePx);
    return element;
  };
  return Decoration.widget(pos, render, {
    ...spec,
    side: -1,
    marks: [],
    ignoreSelection: true,
    key: `standard-gap ${spec.height} ${spec.moreTop} ${spec.cueShift} ${spec.cont}`,
  });
}

// The automatic " (CONT'D)" after a cue's own text: drawn, never part of the document.
function addedContd(pos: number): Decoration {
  return Decoration.widget(
    pos,
    () => {
      const element = document.createElement('span');
      element.className = 'standard-contd';
      element.textContent = " (CONT'D)";
      return element;
    },
    { side: 1, marks: [], ignoreSelection: true, key: 'standard-contd' },
  );
}

export const gapSpec = (decoration: Decoration): PageGapSpec | null =>
  (decoration.spec as Partial<PageGapSpec>).standardGap ? (decoration.spec as PageGapSpec) : null;

// Pages `from` to `to` (indices, inclusive) of an answer.
export interface PageRange {
  from: number;
  to: number;
}

const lastRow = (page: StandardViewPage | undefined) => {
  const run = page?.runs[page.runs.length - 1];
  return run ? run[1]! + run.length - 2 : 0;
};

// The decorations of `answer`'s pages in `range` (every page by default), laid out from `doc`; runs of blocks the
// document does not have are left out. A page's gap depends on the page before it, which is read but not drawn.
export function buildViewDecorations(
  doc: PMNode,
  answer: StandardViewAnswer,
  paper: PaperSize,
  sceneNumbers: boolean,
  blocks: FlatBlock[] = flattenBlocks(doc),
  range: PageRange = { from: 0, to: answer.pages.length - 1 },
  headingSpacing: 1 | 2 = 2,
): Decoration[] {
  const { bottom } = paperGeometry(paper);
  const decorations: Decoration[] = [];
  const margins = new Map<number, number>();
  // Gaps that open a page at a block's start with nothing to draw in them are that block's top margin: a
  // margin moves the block, where a block-level widget inside its text makes the browser lay out its lines anew.
  const gapMargins = new Map<number, number>();
  let usedRows = lastRow(answer.pages[range.from - 1]);
  let more: number | null = answer.pages[range.from - 1]?.more ?? null;
  for (let index = range.from; index <= range.to; index++) {
    const page = answer.pages[index]!;
    let end = 0;
    page.runs.forEach((run, runIndex) => {
      const [blockIndex, row, ...offsets] = run;
      const block = blocks[blockIndex!];
      if (!block || offsets.length === 0) return;
      // Walking the block's text is needed only for a break the browser would not make.
      let known: number[] | undefined;
      const positions = () => (known ??= printedPositions(block, offsets));
      const inside = block.node.isTextblock;
      const left = inside ? blockColumn(block).left : 0;
      if (offsets[0] === 0) margins.set(blockIndex!, index > 0 && runIndex === 0 ? 0 : row! - end);
      if (index > 0 && runIndex === 0) {
        const height = (linesPerPage - usedRows) * linePx + bottom + pageGapPx + textTopPx + (page.cont ? linePx : 0);
        if (offsets[0] === 0 && inside && more === null && !page.cont) {
          gapMargins.set(blockIndex!, height);
        } else {
          const pos = offsets[0] === 0 ? (inside ? block.pos + 1 : block.pos) : positions()[0]!;
          decorations.push(
            pageGap(pos, {
              standardGap: true,
              height,
              moreTop: more === null ? null : (more - usedRows) * linePx,
              cont: page.cont ?? null,
              cueShift: (cueLeft - left) * pxPerInch,
            }),
          );
        }
      }
      // The block goes on overleaf when the next page opens with it.
      const next = runIndex === page.runs.length - 1 ? answer.pages[index + 1]?.runs[0] : undefined;
      const to = next && next[0] === blockIndex && next[2]! > 0 ? next[2] : undefined;
      if (offsets.length > 1 && !wrapsAlike(block, offsets, to)) {
        for (let line = 1; line < offsets.length; line++) decorations.push(wrapBreak(positions()[line]!));
      }
      end = row! + offsets.length;
    });
    for (const cue of page.contd ?? []) {
      const block = blocks[cue];
      if (block?.node.isTextblock) decorations.push(addedContd(block.pos + block.node.nodeSize - 1));
    }
    usedRows = end;
    more = page.more ?? null;
  }
  let scene = 0;
  blocks.forEach((block, index) => {
    const heading = block.node.type.name === 'sceneHeading';
    if (heading) scene++;
    const lines = margins.get(index);
    if (lines === undefined) return;
    const setIn = block.indent + block.marker.length > 0;
    const rules: string[] = [];
    const gap = gapMargins.get(index);
    if (gap !== undefined) rules.push(`margin-top: ${lines * linePx + gap}px`);
    else if (lines !== styledBlankLines(block, headingSpacing)) rules.push(`margin-top: ${lines * linePx}px`);
    if (setIn) {
      const { left, columns } = blockColumn(block);
      rules.push(`margin-left: ${left}in`, `width: ${columns}ch`);
    }
    const attrs: Record<string, string> = {};
    if (rules.length) attrs.style = rules.join('; ');
    // A heading keeps the number the writer gave it; the others count by their place, as on paper.
    if (sceneNumbers && heading) attrs['data-scene'] = (block.node.attrs.sceneNumber as string | null) || String(scene);
    if (block.marker) attrs['data-marker'] = block.marker;
    if (Object.keys(attrs).length === 0) return;
    decorations.push(Decoration.node(block.pos, block.pos + block.node.nodeSize, attrs, { standardBlock: true, opensPage: gap !== undefined }));
  });
  return decorations;
}

// The pages of `next` that differ from `last`, the answer drawn before (for a document of `lastBlocks` blocks, now
// `nextBlocks`): pages before an edit are the same, pages after it the same but for their block numbers. The range
// grows to whole blocks (a block split over two pages is drawn with both), and takes in the page after it, whose
// gap depends on where the page before it ends. Null when nothing differs.
export function changedPages(
  last: StandardViewAnswer,
  next: StandardViewAnswer,
  lastBlocks: number,
  nextBlocks: number,
): PageRange | null {
  const shift = nextBlocks - lastBlocks;
  const same = (a: StandardViewPage | undefined, b: StandardViewPage | undefined, by: number) =>
    !!a &&
    !!b &&
    a.more === b.more &&
    a.cont === b.cont &&
    (a.contd ?? []).map((block) => block + by).join() === (b.contd ?? []).join() &&
    a.runs.length === b.runs.length &&
    a.runs.every((run, i) => {
      const other = b.runs[i]!;
      return run.length === other.length && run[0]! + by === other[0] && run.every((value, k) => k === 0 || value === other[k]);
    });
  const count = next.pages.length;
  let from = 0;
  while (from < count && same(last.pages[from], next.pages[from], 0)) from++;
  if (from === count && last.pages.length === count) return null;
  let tail = 0;
  while (
    tail < count - from &&
    tail < last.pages.length - from &&
    same(last.pages[last.pages.length - 1 - tail], next.pages[count - 1 - tail], shift)
  )
    tail++;
  let to = Math.min(count - 1, count - tail);
  from = Math.min(from, count - 1);
  const continues = (page: StandardViewPage | undefined) => (page?.runs[0]?.[2] ?? 0) > 0;
  while (from > 0 && continues(next.pages[from])) from--;
  while (to < count - 1 && continues(next.pages[to + 1])) to++;
  return { from, to };
}

// The document positions the pages in `range` draw on: from their first block's start to their last block's end.
export function pagesRegion(doc: PMNode, answer: StandardViewAnswer, blocks: FlatBlock[], range: PageRange): { from: number; to: number } {
  const first = answer.pages[range.from]?.runs[0]?.[0];
  const lastRuns = answer.pages[range.to]?.runs;
  const last = lastRuns?.[lastRuns.length - 1]?.[0];
  const start = first === undefined ? undefined : blocks[first];
  const end = last === undefined ? undefined : blocks[last];
  return {
    from: range.from === 0 || !start ? 0 : start.pos,
    to: range.to === answer.pages.length - 1 || !end ? doc.content.size : end.pos + end.node.nodeSize,
  };
}
