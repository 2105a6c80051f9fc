// The Standard page view: the host lays the script out (the same engine as the PDF) and the answer is drawn as
// decorations. A request goes out right after an edit, one at a time: edits made while one is out are sent
// together when it is answered, and decorations drawn for an older document are mapped through them.
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Mapping } from '@tiptap/pm/transform';
import { DecorationSet, type EditorView } from '@tiptap/pm/view';
import { storedJsonText } from '../document/storedJson';
import { BreakSource } from '../pagination/breakDecorations';
import { layoutOnlyMeta } from '../pagination/paginationPlugin';
import { paperGeometry, pxPerInch, textTopPx, type PaperSize } from './standardGeometry';
import { flattenBlocks } from './flatBlocks';
import { buildViewDecorations, changedPages, pagesRegion, type StandardViewAnswer } from './viewDecorations';

// What the decorations drawn last were built from.
interface Drawn {
  answer: StandardViewAnswer;
  blocks: number;
  settings: string;
}

export interface StandardPageSettings {
  paper: PaperSize;
  sceneNumbers: boolean;
  // Blank lines before a scene heading; 2 when absent.
  headingSpacing?: 1 | 2;
  // The engine's automatic " (CONT'D)"; on when absent.
  autoContd?: boolean;
}

export interface StandardPagesOptions {
  settings(): StandardPageSettings;
  // Sends the export payload's form ({document, paperSize, sceneNumbers, headingSpacing, autoContd}) to the layout engine.
  layout(payload: string): Promise<StandardViewAnswer>;
  // Milliseconds from the last edit to the request; by default it goes out as soon as the edit is done.
  delay?: number;
  // Told of every answer drawn: the milliseconds from the request to the drawn decorations.
  onDrawn?(report: { pages: number; ms: number }): void;
}

export interface StandardPagesState {
  decorations: DecorationSet;
  pageCount: number;
  paper: PaperSize;
  headingSpacing: 1 | 2;
  // Counts the requests for a new layout that no edit caused.
  generation: number;
}

type Meta = { decorations: DecorationSet; pageCount: number; paper: PaperSize; headingSpacing: 1 | 2 } | { relayout: true };

export const standardPagesKey = new PluginKey<StandardPagesState>('standardPages');

// Asks for a new layout now (a new paper or scene numbers).
export function relayoutStandardPages(view: EditorView): void {
  if (!standardPagesKey.getState(view.state) || view.isDestroyed) return;
  view.dispatch(view.state.tr.setMeta(standardPagesKey, { relayout: true }).setMeta('addToHistory', false).setMeta(layoutOnlyMeta, true));
}

class Sheets {
  readonly layer = document.createElement('div');

  constructor() {
    this.layer.className = 'standard-sheets';
    this.layer.setAttribute('aria-hidden', 'true');
  }

  // Counted here: the engine counts an element's children on every read of childElementCount.
  private shown = 0;

  draw(count: number, paper: PaperSize): void {
    const { width, height, stride } = paperGeometry(paper);
    if (this.layer.dataset.paper !== paper) {
      this.layer.replaceChildren();
      this.layer.dataset.paper = paper;
      this.shown = 0;
    }
    for (; this.shown > count; this.shown--) this.layer.lastElementChild!.remove();
    const added = document.createDocumentFragment();
    for (; this.shown < count; this.shown++) {
      const index = this.shown;
      const sheet = document.createElement('div');
      sheet.className = 'standard-sheet';
      Object.assign(sheet.style, { top: `${index * stride}px`, width: `${width}px`, height: `${height}px` });
      // The first page carries no number; the others "N." with its right edge at 7.5 in.
      if (index > 0) {
        const number = document.createElement('span');
        number.className = 'standard-page-number';
        Object.assign(number.style, { right: `${width - 7.5 * pxPerInch}px` });
        number.textContent = `${index + 1}.`;
        sheet.append(number);
      }
      added.append(sheet);
    }
    this.layer.append(added);
  }
}

class StandardPagesView {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private queued = false;
  private turn = 0;
  private inFlight = false;
  private again = false;
  private readonly sheets = new Sheets();
  private drawn: Drawn | null = null;
  private answers = 0;

  constructor(
    private readonly view: EditorView,
    private readonly options: StandardPagesOptions,
    private readonly trackers: Set<Mapping>,
  ) {
    view.dom.parentNode?.insertBefore(this.sheets.layer, view.dom);
    this.count(0, '');
    this.drawSheets();
    this.send();
  }

  update(view: EditorView, previous: EditorState): void {
    this.drawSheets();
    const state = standardPagesKey.getState(view.state)!;
    const before = standardPagesKey.getState(previous)!;
    if (view.state.doc !== previous.doc || state.generation !== before.generation) this.schedule();
  }

  destroy(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.sheets.layer.remove();
  }

  schedule(): void {
    if (this.inFlight) {
      this.again = true;
      return;
    }
    const delay = this.options.delay ?? 0;
    if (delay > 0) {
      if (this.timer) clearTimeout(this.timer);
      this.timer = setTimeout(() => {
        this.timer = null;
        this.send();
      }, delay);
      return;
    }
    // After the edit's own frame: the request's text and handing its 300 KiB to the host hold the page for 5 to 20 ms,
    // which the keystroke's frame waited for when the request went out with the transaction. A page that draws no
    // frames (hidden) sends it after a while all the same.
    if (this.queued) return;
    this.queued = true;
    const turn = ++this.turn;
    const go = () => {
      if (turn !== this.turn || !this.queued) return;
      this.queued = false;
      this.send();
    };
    requestAnimationFrame(() => setTimeout(go, 0));
    setTimeout(go, 200);
  }

  // The answers drawn and where the last one's time went (serialising, the host, the decorations, the dispatch),
  // written on the editor's element directly: as the editor's attributes, a change would make the view compare
  // every block's decorations again.
  private count(answers: number, timing: string): void {
    this.answers = answers;
    this.view.dom.dataset.layoutsDrawn = String(answers);
    this.view.dom.dataset.layoutTiming = timing;
  }

  private drawSheets(): void {
    const state = standardPagesKey.getState(this.view.state)!;
    this.sheets.draw(state.pageCount, state.paper);
  }

  // The decorations for `answer`, laid out from `doc`, on the document shown now (`tracker` maps between the two).
  // Only the pages that differ from those drawn last are built again; the others keep their decorations.
  private decorate(doc: PMNode, answer: StandardViewAnswer, tracker: Mapping, settings: StandardPageSettings): DecorationSet {
    const { paper, sceneNumbers, headingSpacing = 2, autoContd = true } = settings;
    const blocks = flattenBlocks(doc);
    const last = this.drawn;
    this.drawn = { answer, blocks: blocks.length, settings: JSON.stringify([paper, sceneNumbers, headingSpacing, autoContd]) };
    const current = standardPagesKey.getState(this.view.state)!.decorations;
    const full = !last || last.settings !== this.drawn.settings || (sceneNumbers && last.blocks !== blocks.length);
    const range = full ? { from: 0, to: answer.pages.length - 1 } : changedPages(last.answer, answer, last.blocks, blocks.length);
    if (!range || answer.pages.length === 0) return current;
    const built = DecorationSet.create(doc, buildViewDecorations(doc, answer, paper, sceneNumbers, blocks, range, headingSpacing));
    const mapped = tracker.maps.length ? built.map(tracker, this.view.state.doc) : built;
    if (full) return mapped;
    const region = pagesRegion(doc, answer, blocks, range);
    const from = tracker.map(region.from, -1);
    const to = tracker.map(region.to, 1);
    const stale = current.find(from, to).filter((decoration) => decoration.from >= from && (decoration.from < to || to === this.view.state.doc.content.size));
    return current.remove(stale).add(this.view.state.doc, mapped.find());
  }

  private send(): void {
    if (this.view.isDestroyed) return;
    if (this.inFlight) {
      this.again = true;
      return;
    }
    const started = performance.now();
    const doc = this.view.state.doc;
    const settings = this.options.settings();
    const { paper, sceneNumbers, headingSpacing = 2, autoContd = true } = settings;
    const tracker = new Mapping();
    this.trackers.add(tracker);
    this.inFlight = true;
    // The document's text is cached block by block; the settings follow it.
    const payload = `{"document":${storedJsonText(doc)},${JSON.stringify({ paperSize: paper, sceneNumbers, headingSpacing, autoContd }).slice(1)}`;
    const sent = performance.now();
    this.options
      .layout(payload)
      .then((answer) => {
        if (this.view.isDestroyed) return;
        const answered = performance.now();
        const decorations = this.decorate(doc, answer, tracker, settings);
        const built = performance.now();
        const pageCount = Math.max(answer.pages.length, 1);
        const shown = standardPagesKey.getState(this.view.state)!;
        // An answer that changes nothing on screen (most keys) is not dispatched: an update costs a walk of every block.
        if (decorations !== shown.decorations || pageCount !== shown.pageCount || paper !== shown.paper || headingSpacing !== shown.headingSpacing) {
          const tr = this.view.state.tr
            .setMeta(standardPagesKey, { decorations, pageCount, paper, headingSpacing } satisfies Meta)
            .setMeta('addToHistory', false)
            .setMeta(layoutOnlyMeta, true);
          this.view.dispatch(tr);
        }
        const done = performance.now();
        this.count(this.answers + 1, [sent - started, answered - sent, built - answered, done - built].map((ms) => ms.toFixed(1)).join(' '));
        this.options.onDrawn?.({ pages: answer.pages.length, ms: done - started });
      })
      .catch((error: unknown) => console.warn('The Standard pages could not be laid out:', error))
      .finally(() => {
        this.trackers.delete(tracker);
        this.inFlight = false;
        if (this.again) {
          this.again = false;
          this.schedule();
        }
      });
  }
}

export function standardPagesPlugin(options: StandardPagesOptions): Plugin<StandardPagesState> {
  // The mappings of the edits made while a request is out, one per request.
  const trackers = new Set<Mapping>();
  return new Plugin<StandardPagesState>({
    key: standardPagesKey,
    state: {
      init: () => ({
        decorations: DecorationSet.empty,
        pageCount: 1,
        paper: options.settings().paper,
        headingSpacing: options.settings().headingSpacing ?? 2,
        generation: 0,
      }),
      apply(tr: Transaction, prev: StandardPagesState): StandardPagesState {
        const meta = tr.getMeta(standardPagesKey) as Meta | undefined;
        if (meta && 'decorations' in meta) return { ...meta, generation: prev.generation };
        if (meta && 'relayout' in meta) return { ...prev, generation: prev.generation + 1 };
        if (!tr.docChanged) return prev;
        for (const tracker of trackers) tracker.appendMapping(tr.mapping);
        return { ...prev, decorations: prev.decorations.map(tr.mapping, tr.doc) };
      },
    },
    props: {
      // A mention prints as its label alone; the "@" would make the line longer than the engine's.
      nodeViews: {
        mention: (node) => {
          const dom = document.createElement('span');
          dom.className = 'mention';
          dom.dataset.type = 'mention';
          dom.dataset.id = String(node.attrs.id ?? '');
          dom.textContent = String(node.attrs.label ?? node.attrs.id ?? '');
          return { dom };
        },
      },
      // Its gaps and margins are mostly top-level decorations: drawn through a source that keeps them out of each block's lookup.
      decorations: (state) => {
        const { decorations } = standardPagesKey.getState(state)!;
        return decorations === DecorationSet.empty ? decorations : BreakSource.of(decorations);
      },
      attributes: (state) => {
        const { pageCount, paper, headingSpacing } = standardPagesKey.getState(state)!;
        const { stride } = paperGeometry(paper);
        return {
          class: headingSpacing === 1 ? 'standard-pages heading-spacing-1' : 'standard-pages',
          style: `padding-top: ${textTopPx}px; min-height: ${pageCount * stride}px`,
          'data-pages': String(pageCount),
        };
      },
    },
    view: (editorView) => new StandardPagesView(editorView, options, trackers),
  });
}
