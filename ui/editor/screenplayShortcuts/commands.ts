// Element switching: Enter to the next element in screenplay order, Tab cycling, and setting a type over a selection.
import type { Node as PMNode, NodeType } from '@tiptap/pm/model';
import type { Command, EditorState } from '@tiptap/pm/state';
import { canSplit, liftTarget } from '@tiptap/pm/transform';
import { isScreenplayElementType, screenplayElementTypes, type ScreenplayElementType } from '../screenplayElements/elementTypes';

// Only direct text runs count: an action holding nothing but mentions or line breaks is still empty.
function hasWrittenText(block: PMNode): boolean {
  let found = false;
  block.forEach((child) => {
    if (child.isText && /\S/.test(child.text ?? '')) found = true;
  });
  return found;
}

// The element that follows Enter at the end of `block`, or null when the general behaviour applies.
export function elementAfterEnter(block: PMNode): ScreenplayElementType | null {
  switch (block.type.name) {
    case 'sceneHeading':
      return 'action';
    case 'action':
      return hasWrittenText(block) ? null : 'sceneHeading';
    case 'character':
      return 'dialogue';
    case 'dialogue':
      return 'action';
    case 'parenthetical':
      return 'dialogue';
    case 'transition':
      return 'sceneHeading';
    default:
      return null;
  }
}

export const splitToNextElement: Command = (state, dispatch) => {
  const { selection } = state;
  if (!selection.empty) return false;
  const $cursor = selection.$from;
  if (!$cursor.parent.isTextblock || $cursor.parentOffset !== $cursor.parent.content.size) return false;
  const next = elementAfterEnter($cursor.parent);
  if (!next) return false;
  const types = [{ type: state.schema.nodes[next]! }];
  if (!canSplit(state.doc, $cursor.pos, 1, types)) return false;
  if (dispatch) {
    const tr = state.tr;
    const marks = state.storedMarks ?? ($cursor.parentOffset ? $cursor.marks() : null);
    tr.split($cursor.pos, 1, types);
    if (marks) tr.ensureMarks(marks);
    dispatch(tr.scrollIntoView());
  }
  return true;
};

function firstTextblock(state: EditorState): PMNode | null {
  const { $from, from, to } = state.selection;
  if ($from.parent.isTextblock) return $from.parent;
  let found: PMNode | null = null;
  state.doc.nodesBetween(from, to, (node) => {
    if (found) return false;
    if (node.isTextblock) found = node;
    return !found;
  });
  return found;
}

export function cycledElementType(current: string | undefined, step: 1 | -1): ScreenplayElementType {
  const count = screenplayElementTypes.length;
  if (!isScreenplayElementType(current)) return step === 1 ? 'sceneHeading' : 'shot';
  const index = screenplayElementTypes.indexOf(current);
  return screenplayElementTypes[(index + step + count) % count]!;
}

// Lifts the textblock that started at `pos` (before this transaction) until its parent may hold `type` there.
function liftUntilAllowed(tr: EditorState['tr'], pos: number, type: NodeType): void {
  for (;;) {
    const inner = tr.mapping.map(pos + 1);
    const $block = tr.doc.resolve(inner - 1);
    if ($block.parent.canReplaceWith($block.index(), $block.index() + 1, type)) return;
    const range = tr.doc.resolve(inner).blockRange();
    const target = range && liftTarget(range);
    if (range == null || target == null) return;
    tr.lift(range, target);
  }
}

// Sets `type` on every textblock the selection touches, lifting list text out of its list first.
export function setElementType(type: NodeType): Command {
  return (state, dispatch) => {
    const { from, to } = state.selection;
    const blocks: number[] = [];
    state.doc.nodesBetween(from, to, (node, pos) => {
      if (node.isTextblock) blocks.push(pos);
      return !node.isTextblock;
    });
    if (!blocks.length) return false;
    if (dispatch) {
      const tr = state.tr;
      for (const pos of blocks) liftUntilAllowed(tr, pos, type);
      tr.setBlockType(tr.mapping.map(from), tr.mapping.map(to), type);
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

export function cycleElementType(step: 1 | -1): Command {
  return (state, dispatch) => {
    const next = cycledElementType(firstTextblock(state)?.type.name, step);
    return setElementType(state.schema.nodes[next]!)(state, dispatch);
  };
}
