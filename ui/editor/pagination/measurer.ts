// What pagination reads from the laid-out editor; the plugin only calls it in its read pass.
import type { EditorView } from '@tiptap/pm/view';
import type { LeafBox } from './boxes';
import type { BoxMetrics } from './pageBreaks';

// A line spacer already in the document's DOM: `height` px drawn before the content at `pos`.
export interface Spacer {
  pos: number;
  height: number;
}

export interface Measurer {
  // False while the editor is detached or not laid out.
  ready(view: EditorView): boolean;
  // Height of the footer line: one line of the editor's text.
  footerHeight(view: EditorView): number;
  // Metrics of boxes[from..to) as drawn: they hold no line spacer while they are read, but may keep a margin break.
  measureBoxes(view: EditorView, boxes: readonly LeafBox[], from: number, to: number): BoxMetrics[];
  // Position of the first character of `line` in `box`, given the spacers the box holds now.
  lineStart(view: EditorView, box: LeafBox, metrics: BoxMetrics, line: number, spacers: readonly Spacer[]): number;
  // Forget cached styles (the font size changed).
  reset?(): void;
}
