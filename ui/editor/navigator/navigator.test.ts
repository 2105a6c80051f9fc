// @vitest-environment jsdom
import type { Node as PMNode } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { formatEighths, type Scene, type SceneModel } from '../../host/sceneModel';
import { scriptSchema } from '../extensions';
import { action, character, dialogue, doc, mention, p, sceneHeading } from '../testing/builder';
import { createTestEditor, setDocument } from '../testing/testEditor';
import { moveScene } from './moveScene';
import { filterScenes, outlineOf, sceneIndexAt } from './sceneOutline';
import { SceneModelTracker } from './sceneModelTracker';

const tagged = (node: PMNode) => Object.assign(node, { tag: {} });
const synopsis = (text: string) => tagged(scriptSchema.nodes.paragraph!.create({ synopsis: true }, scriptSchema.text(text)));
const numbered = (text: string, sceneNumber: string) => tagged(scriptSchema.nodes.sceneHeading!.create({ sceneNumber }, scriptSchema.text(text)));

// A prelude that belongs to no scene, then three scenes of different sizes.
const script = () =>
  doc(
    action('FADE IN:'),
    sceneHeading('INT. A - DAY'),
    action('a1'),
    sceneHeading('EXT. B - NIGHT'),
    character('BO'),
    dialogue('b1'),
    sceneHeading('INT. C - DAY'),
    action('c1'),
    action('c2'),
    p(),
  );

const texts = (state: EditorState) => {
  const out: string[] = [];
  state.doc.forEach((node) => out.push(node.textContent));
  return out;
};

describe('outlineOf', () => {
  it('numbers scenes by their own number, a written #n#, or their count; ends each at the next heading', () => {
    const d = doc(
      action('FADE IN:'),
      sceneHeading('INT. ONE - DAY'),
      synopsis('  The first synopsis  '),
      synopsis('a second one is not shown'),
      numbered('EXT. TWO - NIGHT', '12A'),
      sceneHeading('INT. THREE #7B#'),
      action('x'),
      sceneHeading(''),
    );
    const outline = outlineOf(d);
    expect(outline.map(({ number, heading, synopsis }) => ({ number, heading, synopsis }))).toEqual([
      { number: '1', heading: 'INT. ONE - DAY', synopsis: 'The first synopsis' },
      { number: '12A', heading: 'EXT. TWO - NIGHT', synopsis: undefined },
      { number: '7B', heading: 'INT. THREE', synopsis: undefined },
      { number: '4', heading: '', synopsis: undefined },
    ]);
    // Each scene runs to the next heading; the last to the document's end.
    outline.forEach((scene, i) => expect(scene.end).toBe(outline[i + 1]?.pos ?? d.content.size));
    // ...but not over the empty line the editor keeps last.
    const trailing = doc(sceneHeading('INT. X'), action('x'), p());
    expect(outlineOf(trailing)[0]!.end).toBe(trailing.content.size - 2);
    expect(d.nodeAt(outline[0]!.pos)!.textContent).toBe('INT. ONE - DAY');
  });

  it('reads a mention inside a heading by its label', () => {
    expect(outlineOf(doc(sceneHeading('INT. ', mention('KITCHEN'), ' - DAY')))[0]!.heading).toContain('KITCHEN');
  });
});

describe('sceneIndexAt', () => {
  const scenes = [{ pos: 10 }, { pos: 20 }, { pos: 30 }];
  it.each([
    [0, -1],
    [9, -1],
    [10, 0],
    [19, 0],
    [20, 1],
    [29, 1],
    [30, 2],
    [500, 2],
  ])('position %i is in scene %i', (pos, index) => expect(sceneIndexAt(scenes, pos)).toBe(index));
  it('finds nothing in a script without headings', () => expect(sceneIndexAt([], 5)).toBe(-1));
});

describe('filterScenes', () => {
  const rows = [
    { number: '1', heading: 'INT. KITCHEN - DAY', synopsis: 'Maya burns the toast' },
    { number: '2', heading: 'EXT. GARDEN - NIGHT' },
    { number: '12A', heading: 'INT. KITCHEN - NIGHT' },
  ];
  it.each([
    ['', [0, 1, 2]],
    ['kitchen', [0, 2]],
    ['kitchen night', [2]],
    ['TOAST', [0]],
    ['12a', [2]],
    ['attic', []],
  ])('"%s" keeps %j', (filter, kept) => expect(filterScenes(rows, filter)).toEqual(kept));
});

describe('moveScene', () => {
  const prelude = 'FADE IN:';
  const A = ['INT. A - DAY', 'a1'];
  const B = ['EXT. B - NIGHT', 'BO', 'b1'];
  const C = ['INT. C - DAY', 'c1', 'c2'];
  it.each([
    { from: 0, to: 2, order: [B, A, C], moved: 'INT. A - DAY' },
    { from: 0, to: 3, order: [B, C, A], moved: 'INT. A - DAY' },
    { from: 2, to: 0, order: [C, A, B], moved: 'INT. C - DAY' },
    { from: 2, to: 1, order: [A, C, B], moved: 'INT. C - DAY' },
    { from: 1, to: 3, order: [A, C, B], moved: 'EXT. B - NIGHT' },
    { from: 1, to: 0, order: [B, A, C], moved: 'EXT. B - NIGHT' },
  ])('scene $from into gap $to', ({ from, to, order, moved }) => {
    let state = EditorState.create({ doc: script() });
    expect(moveScene(from, to)(state, (tr) => (state = state.apply(tr)))).toBe(true);
    // The whole scene moves, the prelude stays first, the editor's empty last line stays last.
    expect(texts(state)).toEqual([prelude, ...order.flat(), '']);
    const { $from } = state.selection;
    expect($from.parent.type.name).toBe('sceneHeading');
    expect($from.parent.textContent).toBe(moved);
  });

  it.each([
    [0, 0],
    [0, 1],
    [2, 3],
    [3, 0],
    [-1, 0],
    [0, 4],
    [0, 1.5],
  ])('refuses scene %i into gap %i (no change or out of range)', (from, to) => {
    const state = EditorState.create({ doc: script() });
    expect(moveScene(from, to)(state)).toBe(false);
  });

  it('is refused in a script without headings', () => {
    expect(moveScene(0, 1)(EditorState.create({ doc: doc(action('x'), action('y')) }))).toBe(false);
  });

  it('is one step: a single undo puts every block back', () => {
    const editor = createTestEditor();
    const start = script();
    setDocument(editor, start);
    expect(editor.commands.command(({ state, dispatch }) => moveScene(0, 3)(state, dispatch))).toBe(true);
    expect(editor.state.doc.eq(start)).toBe(false);
    editor.commands.undo();
    expect(texts(editor.state)).toEqual(texts(EditorState.create({ doc: start })));
    editor.destroy();
  });
});

describe('SceneModelTracker', () => {
  const scene = (block: number, page: number): Scene => ({
    block, number: String(block), heading: '', place: '', location: '', time: '', page, eighths: 8,
    cast: [], characters: [], props: [], locations: [],
  });
  // Blocks 1, 3 and 6 of script() are its headings.
  const model: SceneModel = { pages: 3, scenes: [scene(1, 1), scene(3, 2), scene(6, 3)] };
  const pages = (tracker: SceneModelTracker, state: EditorState) =>
    outlineOf(state.doc).map((s) => tracker.sceneAt(s.pos)?.page ?? null);

  it('lands a late answer on the headings it was about, through the edits made since', () => {
    let state = EditorState.create({ doc: script() });
    const tracker = new SceneModelTracker();
    const token = tracker.sent(state.doc);
    const edit = (make: (s: EditorState) => Transaction) => {
      const tr = make(state);
      tracker.changed(tr.mapping);
      state = state.apply(tr);
    };
    // A block added at the top, a new heading before the second scene, text typed in the first heading.
    edit((s) => s.tr.insert(0, action('NEW')));
    const second = outlineOf(state.doc)[1]!.pos;
    edit((s) => s.tr.insert(second, sceneHeading('INT. NEW - DAY')));
    edit((s) => s.tr.insertText('X', outlineOf(s.doc)[0]!.pos + 1));
    expect(tracker.answered(token, model)).toBe(true);
    expect(pages(tracker, state)).toEqual([1, null, 2, 3]);
    // Edits after the answer move the entries along; a deleted heading loses its own.
    const third = outlineOf(state.doc)[2]!;
    edit((s) => s.tr.delete(third.pos, third.end));
    edit((s) => s.tr.insert(0, action('MORE')));
    expect(pages(tracker, state)).toEqual([1, null, 3]);
  });

  it('drops an answer older than the last one taken', () => {
    const state = EditorState.create({ doc: script() });
    const tracker = new SceneModelTracker();
    const older = tracker.sent(state.doc);
    const newer = tracker.sent(state.doc);
    expect(tracker.answered(newer, model)).toBe(true);
    expect(tracker.answered(older, { pages: 1, scenes: [scene(1, 9)] })).toBe(false);
    expect(pages(tracker, state)).toEqual([1, 2, 3]);
  });

  it('ignores a scene whose block is no heading in the document sent', () => {
    const state = EditorState.create({ doc: script() });
    const tracker = new SceneModelTracker();
    tracker.answered(tracker.sent(state.doc), { pages: 1, scenes: [scene(2, 5), scene(40, 6), scene(3, 2)] });
    expect(pages(tracker, state)).toEqual([null, 2, null]);
  });
});

describe('formatEighths', () => {
  it.each([
    [1, '1/8'],
    [7, '7/8'],
    [8, '1'],
    [11, '1 3/8'],
    [16, '2'],
    [20, '2 4/8'],
  ])('%i eighths read "%s"', (eighths, text) => expect(formatEighths(eighths)).toBe(text));
});
