// What an empty element suggests writing in it.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { ScreenplayElementType } from '../screenplayElements/elementTypes';

export const elementHints: Record<ScreenplayElementType, string> = {
  sceneHeading: 'INT./EXT. PLACE - TIME OF DAY',
  action:
    "Describe what the audience sees: your setting, the characters present, and what's happening. Keep it short! Typically 3 or 4 sentences.",
  character: 'CHARACTER NAME',
  dialogue: 'Write some dialog for your character to say.',
  parenthetical: '(emotion or action)',
  transition: 'CUT TO:',
  shot: 'SHOT (E.G. ZOOM IN ON CROWD)',
};

export const emptyDocumentHint = 'Start writing...';

// The hint for a top-level block, or null; a plain paragraph hints only when it is the whole document.
export function hintFor(block: PMNode, doc: PMNode): string | null {
  if (block.content.size > 0) return null;
  if (block.type.name === 'paragraph') return doc.childCount === 1 ? emptyDocumentHint : null;
  return elementHints[block.type.name as ScreenplayElementType] ?? null;
}
