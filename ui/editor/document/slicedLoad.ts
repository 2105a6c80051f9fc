// A long script goes into the editor a slice at a time. WebKit lays out every block of the editor before it paints
// a frame, and laying out text for the first time is what costs (seconds for 50,000 blocks, whatever the style):
// so the editor is made with the first slice, which shows at once, and the rest is appended one slice per frame.
// The page answers between slices, pagination measures only the blocks each slice added, and the writer may
// work meanwhile: the slices go after the blocks loaded so far, wherever the edits moved them.
import type { Editor } from '@tiptap/core';
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { dispatchChangeAfter } from '../pagination/belowViewTop';
import { layoutOnlyMeta } from '../pagination/paginationPlugin';
import { viewIndex } from '../pagination/viewIndex';

// A script of up to 5,000 blocks and 250,000 characters (a 120-page screenplay is 3,000 and about 170,000) goes in at
// once: each slice costs a pass of every plugin, a view update and a layout of its pages of its own, and that script
// in slices of 1,000 blocks took twice as long to show with its pages as the engine takes to lay it out whole. A
// longer script goes in slices of `slice`, each of which the engine lays out in well under a second. A long block is
// laid out twice, with its text and again once page breaks fall inside it, so its characters count `longWeight` times.
export const sliceLimits = {
  whole: { blocks: 5_000, chars: 250_000 },
  slice: { blocks: 1_000, chars: 100_000 },
  longBlock: 2_000,
  longWeight: 2.5,
};

// Set on a slice's transaction: where the blocks loaded so far end after it.
const sliceMeta = 'loadSlice';

// The ends (indices after the last top-level block) of the slices of `blocks`; a short script is one slice.
export function sliceEnds(blocks: readonly PMNode[], limits: typeof sliceLimits = sliceLimits): number[] {
  const weight = (block: PMNode) => {
    const size = block.content.size;
    return size > limits.longBlock ? size * limits.longWeight : size;
  };
  let total = 0;
  for (const block of blocks) total += weight(block);
  if (blocks.length <= limits.whole.blocks && total <= limits.whole.chars) return [blocks.length];
  const ends: number[] = [];
  let count = 0;
  let chars = 0;
  blocks.forEach((block, index) => {
    count++;
    chars += weight(block);
    if (count >= limits.slice.blocks || chars >= limits.slice.chars) {
      ends.push(index + 1);
      count = 0;
      chars = 0;
    }
  });
  if (count > 0) ends.push(blocks.length);
  return ends;
}

// Runs `step` after the next frame has been drawn; returns a cancel function.
export type SliceScheduler = (step: () => void) => () => void;

export const afterFrame: SliceScheduler = (step) => {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => (timer = setTimeout(step, 0)));
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
};

// Appends `slices` (stored JSON of top-level blocks) after the editor's blocks, one per `schedule`; `done` follows
// the last. The slices are not the writer's doing: they stay out of the undo history and add no trailing paragraph.
// Returns a cancel function (a replaced document, a closed editor).
export function appendSlices(
  editor: Editor,
  slices: readonly unknown[][],
  done: () => void,
  schedule: SliceScheduler = afterFrame,
): () => void {
  let end = editor.state.doc.content.size;
  let next = 0;
  let cancelStep = () => {};
  const follow = ({ transaction, appendedTransactions }: { transaction: Transaction; appendedTransactions: Transaction[] }) => {
    for (const tr of [transaction, ...appendedTransactions]) {
      const after = tr.getMeta(sliceMeta) as number | undefined;
      // An edit right at the end keeps the slices after what was loaded, before what the writer added.
      end = after ?? tr.mapping.map(end, -1);
    }
  };
  const stop = () => {
    cancelStep();
    editor.off('transaction', follow);
  };
  const step = () => {
    if (editor.isDestroyed) return stop();
    const { doc } = editor.state;
    const $end = doc.resolve(Math.min(end, doc.content.size));
    // Between top-level blocks, even when an edit took the boundary into a block.
    const at = $end.depth === 0 ? $end.pos : $end.after(1);
    const fragment = Fragment.fromJSON(editor.schema, slices[next++]!);
    const tr = editor.state.tr.insert(at, fragment);
    tr.setMeta(sliceMeta, at + fragment.size).setMeta('addToHistory', false).setMeta(layoutOnlyMeta, true);
    // Appended below what is in view (the usual case) nothing in view can move: no need for ProseMirror to keep it.
    const before = at > 0 ? doc.resolve(at).nodeBefore : null;
    const above = before ? viewIndex(editor.view).nodeDOM(at - before.nodeSize) : null;
    if (above) dispatchChangeAfter(editor.view, above, tr);
    else editor.view.dispatch(tr);
    if (next < slices.length) {
      cancelStep = schedule(step);
      return;
    }
    removeExtraTrailingParagraph(editor, end);
    stop();
    done();
  };
  editor.on('transaction', follow);
  if (slices.length === 0) done();
  else cancelStep = schedule(step);
  return stop;
}

// A click while the slices came in left an empty paragraph after the first slice's blocks; a script that already
// ends with a paragraph does not need it, and keeping it would change the script by merely opening it.
function removeExtraTrailingParagraph(editor: Editor, end: number): void {
  const { doc } = editor.state;
  const last = doc.lastChild;
  const paragraph = editor.schema.nodes.paragraph;
  if (end !== doc.content.size - (last?.nodeSize ?? 0) || !last || last.type !== paragraph || last.content.size > 0) return;
  if (doc.childCount < 2 || doc.child(doc.childCount - 2).type !== paragraph) return;
  const tr = editor.state.tr.delete(end, doc.content.size);
  editor.view.dispatch(tr.setMeta('addToHistory', false).setMeta(layoutOnlyMeta, true));
}
