// Moving a whole scene (its heading up to the next heading) to another place in the script, as one step.
import type { Command } from '@tiptap/pm/state';
import { TextSelection } from '@tiptap/pm/state';
import { outlineOf } from './sceneOutline';

// `to` is the gap the scene goes into, counted in the outline before the move: 0 before the first
// scene, n after the last. Moving a scene into either gap beside it changes nothing and is refused.
export function moveScene(from: number, to: number): Command {
  return (state, dispatch) => {
    const scenes = outlineOf(state.doc);
    const scene = scenes[from];
    if (!scene || !Number.isInteger(to) || to < 0 || to > scenes.length || to === from || to === from + 1) return false;
    if (!dispatch) return true;
    const target = to === scenes.length ? scenes[scenes.length - 1]!.end : scenes[to]!.pos;
    const content = state.doc.slice(scene.pos, scene.end).content;
    const tr = state.tr.delete(scene.pos, scene.end);
    const at = tr.mapping.map(target, to < from ? -1 : 1);
    tr.insert(at, content);
    // The cursor goes into the moved heading, so the writer sees where the scene went.
    tr.setSelection(TextSelection.create(tr.doc, at + 1)).scrollIntoView();
    dispatch(tr);
    return true;
  };
}
