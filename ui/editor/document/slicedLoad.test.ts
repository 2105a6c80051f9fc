// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { action, character, dialogue, doc, p, sceneHeading } from '../testing/builder';
import { createTestEditor, pressKey, setDocument, storedDoc, typeText } from '../testing/testEditor';
import { appendSlices, sliceEnds, type SliceScheduler } from './slicedLoad';

describe('slice ends', () => {
  const slices = (blocks: number, chars: number) => ({ blocks, chars });
  test.each([
    ['a short script is one slice', [3, 3, 3], {}, [3]],
    ['no blocks is one empty slice', [], {}, [0]],
    ['by the number of blocks', [1, 1, 1, 1, 1], { whole: slices(4, 100), slice: slices(2, 100) }, [2, 4, 5]],
    ['by the text, a long block closing its slice', [10, 60, 50, 5], { whole: slices(10, 100), slice: slices(10, 60) }, [2, 4]],
    ['long blocks weigh more than their text', [30, 30, 30, 30, 30], { whole: slices(10, 100), slice: slices(10, 100), longBlock: 20, longWeight: 2 }, [2, 4, 5]],
    ['a script that fits whole goes in whole, though its slices would be smaller', [30, 30, 30], { whole: slices(10, 100), slice: slices(1, 10) }, [3]],
  ])('%s', (_name, lengths, limits, ends) => {
    const blocks = lengths.map((length) => action('x'.repeat(length)));
    expect(sliceEnds(blocks, { whole: slices(10, 100), slice: slices(10, 100), longBlock: Infinity, longWeight: 1, ...limits })).toEqual(ends);
  });
});

describe('appending slices', () => {
  let editor: Editor;
  let steps: Array<() => void>;
  const schedule: SliceScheduler = (step) => {
    steps.push(step);
    return () => void steps.splice(steps.indexOf(step), 1);
  };
  const runNext = () => steps.shift()!();
  const json = (...nodes: ReturnType<typeof action>[]) => nodes.map((node) => storedDoc(node));
  beforeEach(() => {
    editor = createTestEditor();
    steps = [];
  });
  afterEach(() => editor.destroy());

  test('the slices follow the first in order, around the edits made meanwhile, which alone are undone', () => {
    setDocument(editor, doc(sceneHeading('INT. A<a>'), action('One.')));
    let done = 0;
    appendSlices(editor, [json(character('ANNA'), dialogue('Hi.')), json(action('Two.'), p())], () => done++, schedule);
    typeText(editor, 'B');
    runNext();
    // A click at the end would add a paragraph there: the next slice still goes after the loaded blocks.
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    runNext();
    expect(steps).toHaveLength(0);
    expect(done).toBe(1);
    expect(storedDoc(editor.state.doc)).toEqual(
      storedDoc(doc(sceneHeading('INT. AB'), action('One.'), character('ANNA'), dialogue('Hi.'), action('Two.'), p())),
    );
    pressKey(editor, 'Mod-z');
    expect(storedDoc(editor.state.doc)).toEqual(
      storedDoc(doc(sceneHeading('INT. A'), action('One.'), character('ANNA'), dialogue('Hi.'), action('Two.'), p())),
    );
  });

  test('a script not ending in a paragraph keeps the one a click added, after its last block', () => {
    setDocument(editor, doc(sceneHeading('INT. A<a>')));
    appendSlices(editor, [json(action('Rain.'))], () => {}, schedule);
    editor.commands.setTextSelection(3);
    runNext();
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(sceneHeading('INT. A'), action('Rain.'), p())));
  });

  test('cancelled, no slice comes and done is not called', () => {
    setDocument(editor, doc(sceneHeading('INT. A')));
    let done = 0;
    const cancel = appendSlices(editor, [json(action('Rain.'))], () => done++, schedule);
    cancel();
    expect(steps).toHaveLength(0);
    expect(done).toBe(0);
    expect(editor.state.doc.childCount).toBe(1);
  });
});
