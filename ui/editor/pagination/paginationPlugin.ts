// Pages on screen: page breaks as decorations computed from measured boxes, re-measuring only what an edit touched.
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import type { Node as PMNode } from '@tiptap/pm/model';
import { DecorationSet, type Decoration, type EditorView } from '@tiptap/pm/view';
import { boxIndexAt, boxRangeAround, changedRange, docChange, editWithinTextblock, leafBoxes, moveLeafBoxes, type DocRange, type LeafBox } from './boxes';
import { BreakSource, breakSpec, lineBreakWidget, marginBreak } from './breakDecorations';
import { createDomMeasurer } from './domMeasurer';
import type { Measurer } from './measurer';
import { flowBoxes, roundPx, type BoxMetrics, type FlowPoint, type PageBreak } from './pageBreaks';
import { dispatchChangeAfter } from './belowViewTop';
import { PageSheets } from './pageSheets';
import { replaceRange } from './replaceRange';
import { viewIndex } from './viewIndex';
import { pageGeometry, surfaceHeight } from './pageSettings';

export interface PaginationState {
  decorations: DecorationSet;
  // Whole boxes to read again; their page-break decorations were taken away with the edit.
  dirty: DocRange | null;
  // Every box is to be read again: the first layout, or a new font size.
  full: boolean;
  pageCount: number;
}

interface LayoutResult {
  remove: Decoration[];
  add: Decoration[];
  pageCount: number;
}

type PaginationMeta = { relayout: true } | { layout: LayoutResult };

// Runs `run` before the next frame is drawn; returns a cancel function.
export type Scheduler = (run: () => void) => () => void;

export interface PaginationOptions {
  measurer?: Measurer;
  schedule?: Scheduler;
}

export const paginationKey = new PluginKey<PaginationState>('pagination');

// Set on transactions that only redraw the pages, so that nothing treats them as the user's doing.
export const layoutOnlyMeta = 'layoutOnly';

export const frameScheduler: Scheduler = (run) => {
  if (typeof requestAnimationFrame === 'function') {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 0);
  return () => clearTimeout(id);
};

function layoutTransaction(view: EditorView, meta: PaginationMeta): Transaction {
  return view.state.tr.setMeta(paginationKey, meta).setMeta('addToHistory', false).setMeta(layoutOnlyMeta, true);
}

// Drops every break and measures the whole document again, before the next frame.
export function relayoutPages(view: EditorView): void {
  if (!paginationKey.getState(view.state) || view.isDestroyed) return;
  view.dispatch(layoutTransaction(view, { relayout: true }));
}

function applyEdit(tr: Transaction, prev: PaginationState): PaginationState {
  let decorations = prev.decorations.map(tr.mapping, tr.doc);
  if (prev.full) return { ...prev, decorations };
  const mapped = prev.dirty && { from: tr.mapping.map(prev.dirty.from, -1), to: tr.mapping.map(prev.dirty.to, 1) };
  const change = docChange(tr.before, tr.doc);
  if (!change) return { ...prev, decorations, dirty: mapped };
  const changed = changedRange(change);
  const dirty = boxRangeAround(tr.doc, mapped ? { from: Math.min(mapped.from, changed.from), to: Math.max(mapped.to, changed.to) } : changed, change.first);
  // The boxes about to be measured must lie as they would with no page break in them. A margin is the exception
  // after an edit within one block's text: it moves its box down by exactly its height, which the layout takes off
  // again, and taking it away would move every page below it down and back up on each keystroke.
  const keepMargins = editWithinTextblock(tr.before, tr.doc, change);
  const stale = decorations
    .find(dirty.from, dirty.to)
    .filter((decoration) => decoration.from >= dirty.from && decoration.from < dirty.to && !(keepMargins && breakSpec(decoration).line === 0));
  decorations = decorations.remove(stale);
  return { ...prev, decorations, dirty };
}

// States whose dirty boxes were measured and found to change no break, so no transaction was needed to draw them.
const settled = new WeakSet<PaginationState>();

function apply(tr: Transaction, stored: PaginationState): PaginationState {
  const prev = settled.has(stored) ? { ...stored, dirty: null, full: false } : stored;
  const meta = tr.getMeta(paginationKey) as PaginationMeta | undefined;
  if (meta && 'relayout' in meta) return { decorations: DecorationSet.empty, dirty: null, full: true, pageCount: prev.pageCount };
  if (meta && 'layout' in meta) {
    const { remove, add, pageCount } = meta.layout;
    return { decorations: prev.decorations.remove(remove).add(tr.doc, add), dirty: null, full: false, pageCount };
  }
  return tr.docChanged ? applyEdit(tr, prev) : prev;
}

class PaginationView {
  // Per box, in document order, as of the last layout: its metrics, the flow point before it, known line starts.
  private readonly metrics: BoxMetrics[] = [];
  private readonly points: FlowPoint[] = [];
  private readonly starts: (Map<number, number> | undefined)[] = [];
  // The boxes of the document last laid out, the start for the next one's.
  private boxesDoc: PMNode | null = null;
  private boxes: LeafBox[] = [];
  private footer = -1;
  private laidOut = false;
  private width = 0;
  private cancel: (() => void) | null = null;
  private readonly sheets = new PageSheets();
  private readonly resize: ResizeObserver | null = null;

  constructor(
    private readonly view: EditorView,
    private readonly measurer: Measurer,
    private readonly schedule: Scheduler,
  ) {
    view.dom.parentNode?.insertBefore(this.sheets.layer, view.dom);
    this.sheets.setCount(paginationKey.getState(view.state)!.pageCount);
    if (typeof ResizeObserver === 'function') {
      this.resize = new ResizeObserver((entries) => this.resized(entries[entries.length - 1]!.contentRect.width));
      this.resize.observe(view.dom);
    }
    document.fonts?.addEventListener?.('loadingdone', this.fontsLoaded);
    this.request();
  }

  update(): void {
    const state = paginationKey.getState(this.view.state)!;
    if (state.pageCount !== this.sheets.count) this.sheets.setCount(state.pageCount);
    if ((state.full || state.dirty) && !settled.has(state)) this.request();
  }

  destroy(): void {
    this.cancel?.();
    this.resize?.disconnect();
    document.fonts?.removeEventListener?.('loadingdone', this.fontsLoaded);
    this.sheets.layer.remove();
  }

  // The first size means the editor now lies in the page; a new width means every line may wrap anew.
  private resized(width: number): void {
    const changed = this.width > 0 && width > 0 && width !== this.width;
    if (width > 0) this.width = width;
    if (changed) relayoutPages(this.view);
    else if (!this.laidOut) this.request();
  }

  // Text measured in a fallback font wraps differently once the real font arrives.
  private readonly fontsLoaded = () => {
    if (this.laidOut) relayoutPages(this.view);
    else this.request();
  };

  // The sheets carry `data-laid-out` (the page count) while every break drawn is up to date: what waits for the
  // pages (a benchmark, a test) reads it there.
  private request(): void {
    delete this.sheets.layer.dataset.laidOut;
    if (this.cancel) return;
    // Before the next frame, the first layout too: the script's first frame shows it on its pages (the reads take
    // the text's first layout, which that frame would take anyway), and an edit never shows on the old pages.
    this.cancel = this.schedule(() => {
      this.cancel = null;
      this.layout();
    });
  }

  // One read pass (boxes, then the line starts of new breaks), the pure flow, then at most one write: a single dispatch.
  private layout(): void {
    const { view, measurer } = this;
    if (view.isDestroyed) return;
    const state = paginationKey.getState(view.state)!;
    if ((!state.full && !state.dirty) || settled.has(state)) return;
    // The update that ends the composition asks again.
    if (view.composing || !measurer.ready(view)) return;
    const footer = measurer.footerHeight(view);
    // Breaks drawn before this view existed, or for another line height, would distort what is measured.
    if (!state.full && (!this.laidOut || footer !== this.footer)) return relayoutPages(view);

    const boxes = this.boxesOf(view.state.doc);
    let head = 0;
    let tail = 0;
    if (state.full) {
      measurer.reset?.();
      this.metrics.length = 0;
      this.points.length = 0;
      this.starts.length = 0;
    } else {
      const dirty = state.dirty!;
      while (head < boxes.length && boxes[head]!.end <= dirty.from) head++;
      while (tail < boxes.length - head && boxes[boxes.length - 1 - tail]!.pos >= dirty.to) tail++;
      if (head + tail > this.metrics.length) return relayoutPages(view);
    }
    const kept = this.metrics.length - tail;
    const measured = this.withoutMargins(state.decorations, boxes, head, measurer.measureBoxes(view, boxes, head, boxes.length - tail));
    // Box i from the first unchanged one on was box i - moved before the edit, with the same metrics: where the new
    // flow stands before it exactly as the old one did, the rest of the pages are as drawn.
    const moved = boxes.length - this.metrics.length;
    // Changed in place, not copied: at 50,000 blocks a copy of each costs about a millisecond.
    const { metrics, starts, points } = this;
    replaceRange(metrics, head, kept, measured);
    replaceRange(starts, head, kept, measured.map(() => undefined));
    const rejoins = state.full ? undefined : (index: number, point: FlowPoint) => index >= boxes.length - tail && samePoint(point, points[index - moved]);
    const flow = flowBoxes(metrics, pageGeometry(footer), head, state.full ? undefined : points[head], rejoins);
    const regionEnd = flow.rejoined === undefined ? undefined : boxes[flow.rejoined]!.pos;
    const pageCount = flow.rejoined === undefined ? flow.pageCount : state.pageCount;
    const patch = this.patch(state.decorations, boxes, metrics, starts, flow.breaks, head, regionEnd);

    replaceRange(points, head, flow.rejoined === undefined ? points.length : flow.rejoined - moved, flow.points);
    this.footer = footer;
    this.laidOut = true;
    this.sheets.layer.dataset.laidOut = String(pageCount);
    // Most keystrokes move no break: then nothing is redrawn and no transaction is made.
    if (patch.remove.length === 0 && patch.add.length === 0 && pageCount === state.pageCount) settled.add(state);
    else dispatchChangeAfter(view, head === 0 ? null : viewIndex(view).nodeDOM(boxes[head - 1]!.pos), layoutTransaction(view, { layout: { ...patch, pageCount } }));
  }

  private boxesOf(doc: PMNode): LeafBox[] {
    if (this.boxesDoc) moveLeafBoxes(this.boxes, this.boxesDoc, doc);
    else this.boxes = leafBoxes(doc);
    this.boxesDoc = doc;
    return this.boxes;
  }

  // A margin break still drawn on a measured box (kept through an edit in a block's text) made its gap that much larger.
  private withoutMargins(decorations: DecorationSet, boxes: readonly LeafBox[], head: number, measured: BoxMetrics[]): BoxMetrics[] {
    if (measured.length === 0) return measured;
    const from = boxes[head]!.pos;
    for (const decoration of decorations.find(from, boxes[head + measured.length - 1]!.end)) {
      const spec = breakSpec(decoration);
      const index = boxIndexAt(boxes, decoration.from) - head;
      if (spec.line !== 0 || index < 0 || index >= measured.length || boxes[head + index]!.pos !== decoration.from) continue;
      measured[index] = { ...measured[index]!, gapBefore: measured[index]!.gapBefore - spec.height };
    }
    return measured;
  }

  // Breaks from box `head` on (up to `regionEnd`, where the flow rejoined the drawn one) that are already drawn as
  // wanted stay untouched; only the others are replaced.
  private patch(
    decorations: DecorationSet,
    boxes: readonly LeafBox[],
    metrics: readonly BoxMetrics[],
    starts: (Map<number, number> | undefined)[],
    breaks: readonly PageBreak[],
    head: number,
    regionEnd?: number,
  ): { remove: Decoration[]; add: Decoration[] } {
    const size = this.view.state.doc.content.size;
    const regionStart = head < boxes.length ? boxes[head]!.pos : size;
    const end = regionEnd ?? size;
    const drawn = decorations
      .find(regionStart, end)
      .filter((decoration) => decoration.from >= regionStart && (regionEnd === undefined || decoration.from < regionEnd));
    const byBox = new Map<number, Decoration[]>();
    for (const decoration of drawn) {
      const index = boxIndexAt(boxes, decoration.from);
      byBox.set(index, [...(byBox.get(index) ?? []), decoration]);
    }
    const keep = new Set<Decoration>();
    const add: Decoration[] = [];
    for (const pageBreak of breaks) {
      const box = boxes[pageBreak.box]!;
      const inBox = byBox.get(pageBreak.box) ?? [];
      const same = inBox.find((decoration) => breakSpec(decoration).line === pageBreak.line);
      if (pageBreak.line === 0) {
        const margin = roundPx(metrics[pageBreak.box]!.gapBefore + pageBreak.height);
        if (same && breakSpec(same).margin === margin) keep.add(same);
        else add.push(marginBreak(box, margin, pageBreak.height));
      } else if (same && breakSpec(same).height === pageBreak.height) {
        keep.add(same);
      } else {
        const pos = same?.from ?? this.lineStart(box, pageBreak, metrics, starts, inBox);
        add.push(lineBreakWidget(pos, pageBreak.line, pageBreak.height));
      }
    }
    return { remove: drawn.filter((decoration) => !keep.has(decoration)), add };
  }

  private lineStart(
    box: LeafBox,
    pageBreak: PageBreak,
    metrics: readonly BoxMetrics[],
    starts: (Map<number, number> | undefined)[],
    inBox: readonly Decoration[],
  ): number {
    const known = starts[pageBreak.box]?.get(pageBreak.line);
    if (known !== undefined) return box.pos + known;
    const spacers = inBox
      .filter((decoration) => breakSpec(decoration).line > 0)
      .map((decoration) => ({ pos: decoration.from, height: breakSpec(decoration).height }));
    const pos = this.measurer.lineStart(this.view, box, metrics[pageBreak.box]!, pageBreak.line, spacers);
    (starts[pageBreak.box] ??= new Map()).set(pageBreak.line, pos - box.pos);
    return pos;
  }
}

const textTop = pageGeometry(0).textTop;

const samePoint = (a: FlowPoint, b: FlowPoint | undefined) => b !== undefined && a.y === b.y && a.page === b.page;

export function paginationPlugin(options: PaginationOptions = {}): Plugin<PaginationState> {
  return new Plugin<PaginationState>({
    key: paginationKey,
    state: {
      init: () => ({ decorations: DecorationSet.empty, dirty: null, full: true, pageCount: 1 }),
      apply,
    },
    props: {
      decorations: (state) => {
        const { decorations } = paginationKey.getState(state)!;
        return decorations === DecorationSet.empty ? decorations : BreakSource.of(decorations);
      },
      // The first page's top margin and header, and room for every page and the space below the last.
      attributes: (state) => ({
        style: `padding-top: ${textTop}px; min-height: ${surfaceHeight(paginationKey.getState(state)!.pageCount)}px`,
      }),
    },
    view: (view) => new PaginationView(view, options.measurer ?? createDomMeasurer(), options.schedule ?? frameScheduler),
  });
}
