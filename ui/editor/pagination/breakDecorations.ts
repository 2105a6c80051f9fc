// The two ways a page break is drawn: a larger top margin on a box that starts a page, a spacer before a later line.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Mapping } from '@tiptap/pm/transform';
import { Decoration, DecorationSet, type DecorationSource } from '@tiptap/pm/view';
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

// What the view draws from a set of breaks. On every update ProseMirror asks the set for each top-level block's own
// decorations, and a DecorationSet answers by scanning all its top-level decorations for inline ones reaching into
// the block: with a margin on the first block of every page that is blocks × pages per keystroke (a second at
// 50,000 blocks). Margins on top-level blocks never reach inside one, so they are given to the document alone, and
// each block is asked only of the spacers within it. Besides the public DecorationSource, the view's drawing reads
// `locals`/`localsInner` (the top level's own decorations) and, grouped with other plugins' sets, `members`.
export class BreakSource implements DecorationSource {
  private constructor(
    readonly set: DecorationSet,
    private readonly margins: readonly Decoration[],
    private readonly inner: DecorationSet,
  ) {}

  // One source per set (the view compares sources on every update). The set's own top-level decorations (its
  // `local`; those of nested blocks lie in its `children`) are split off as they are: no tree is built again.
  static of(set: DecorationSet): BreakSource {
    let source = sources.get(set);
    if (!source) {
      const { local, children } = set as unknown as SetInternals;
      const reaching = local.filter((decoration) => (decoration as unknown as { inline: boolean }).inline);
      const inner = reaching.length === local.length ? set : makeSet(reaching, children);
      source = new BreakSource(set, reaching.length ? local.filter((decoration) => !reaching.includes(decoration)) : local, inner);
      sources.set(set, source);
    }
    return source;
  }

  get members(): DecorationSource[] {
    return [this];
  }

  map(mapping: Mapping, node: PMNode): BreakSource {
    return BreakSource.of(this.set.map(mapping, node));
  }

  forChild(offset: number, child: PMNode): DecorationSource {
    return this.inner.forChild(offset, child);
  }

  forEachSet(f: (set: DecorationSet) => void): void {
    f(this.set);
  }

  eq(other: unknown): boolean {
    if (other === this) return true;
    if (!(other instanceof BreakSource) || other.margins.length !== this.margins.length) return false;
    return this.margins.every((margin, index) => decorationEq(margin, other.margins[index]!)) && innerEq(this.inner, other.inner);
  }

  locals(node: PMNode): readonly Decoration[] {
    return this.withMargins((this.inner as unknown as Internal).locals(node));
  }

  localsInner(node: PMNode): readonly Decoration[] {
    return this.withMargins((this.inner as unknown as Internal).localsInner(node));
  }

  // In document order, as the view walks them.
  private withMargins(others: readonly Decoration[]): readonly Decoration[] {
    if (!others.length) return this.margins;
    return [...this.margins, ...others].sort((a, b) => a.from - b.from || a.to - b.to);
  }
}

interface SetInternals {
  local: readonly Decoration[];
  children: readonly unknown[];
}

const makeSet = (local: readonly Decoration[], children: readonly unknown[]): DecorationSet =>
  new (DecorationSet as unknown as new (local: readonly Decoration[], children: readonly unknown[]) => DecorationSet)(local, children);

interface Internal {
  eq(other: DecorationSet): boolean;
  locals(node: PMNode): Decoration[];
  localsInner(node: PMNode): Decoration[];
}

const innerEq = (a: DecorationSet, b: DecorationSet) => (a as unknown as Internal).eq(b);
const decorationEq = (a: Decoration, b: Decoration) => (a as unknown as { eq(other: Decoration): boolean }).eq(b);
const sources = new WeakMap<DecorationSet, BreakSource>();
