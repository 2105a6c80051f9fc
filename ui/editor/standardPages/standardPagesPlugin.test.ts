// @vitest-environment jsdom
import { EditorState } from '@tiptap/pm/state';
import { EditorView } from '@tiptap/pm/view';
import { afterEach, expect, test, vi } from 'vitest';
import { scriptSchema } from '../extensions';
import { standardPagesKey, standardPagesPlugin } from './standardPagesPlugin';
import { gapSpec, type StandardViewAnswer } from './viewDecorations';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The host stand-in: every request waits until the test answers it.
let requests: { payload: string; answer(value: StandardViewAnswer): void }[];
let view: EditorView;

function open(...texts: string[]): void {
  requests = [];
  const doc = scriptSchema.nodeFromJSON({
    type: 'doc',
    content: texts.map((text) => ({ type: 'action', content: [{ type: 'text', text }] })),
  });
  const plugin = standardPagesPlugin({
    settings: () => ({ paper: 'letter', sceneNumbers: false }),
    layout: (payload) => new Promise((answer) => requests.push({ payload, answer })),
  });
  view = new EditorView(document.body.appendChild(document.createElement('div')), { state: EditorState.create({ doc, plugins: [plugin] }) });
}

afterEach(() => view?.destroy());

const drawn = () => standardPagesKey.getState(view.state)!.decorations.find();
// Each wrap break and page gap as [kind, the text from it to its block's end]; a gap that opens a page at a
// block's start is that block's margin.
const marks = () =>
  drawn()
    .filter((d) => !d.spec.standardBlock || d.spec.opensPage)
    .sort((a, b) => a.from - b.from)
    .map((d) => {
      if (d.spec.opensPage) return ['gap', view.state.doc.nodeAt(d.from)!.textContent];
      const $at = view.state.doc.resolve(d.from);
      return [gapSpec(d) ? 'gap' : 'wrap', $at.parent.textBetween($at.parentOffset, $at.parent.content.size)];
    });

test('one request at a time; an answer for an older document is mapped through the edits since, then asked again', async () => {
  open('aaaa bbbb', 'cccc dddd');
  expect(requests).toHaveLength(1);
  expect(JSON.parse(requests[0]!.payload)).toMatchObject({ paperSize: 'letter', sceneNumbers: false, headingSpacing: 2, document: { type: 'doc' } });
  view.dispatch(view.state.tr.insertText('XX', 1));
  await sleep(50);
  expect(requests).toHaveLength(1);
  requests[0]!.answer({ pages: [{ number: 1, runs: [[0, 0, 0, 5]] }, { number: 2, runs: [[1, 0, 0, 5]] }] });
  await sleep(50);
  expect(marks()).toEqual([['wrap', 'bbbb'], ['gap', 'cccc dddd'], ['wrap', 'dddd']]);
  expect(standardPagesKey.getState(view.state)!.pageCount).toBe(2);
  // The edit made while the first request was out is laid out next (after a frame).
  await vi.waitFor(() => expect(requests).toHaveLength(2));
  expect(JSON.parse(requests[1]!.payload).document.content[0].content[0].text).toBe('XXaaaa bbbb');
});

test('only the pages that differ are drawn again', async () => {
  open('aaaa bbbb', 'cccc dddd', 'eeee ffff');
  const first: StandardViewAnswer = {
    pages: [{ number: 1, runs: [[0, 0, 0, 5]] }, { number: 2, runs: [[1, 0, 0, 5]] }, { number: 3, runs: [[2, 0, 0, 5]] }],
  };
  requests[0]!.answer(first);
  await sleep(50);
  const before = drawn();
  view.dispatch(view.state.tr.insertText('X', view.state.doc.child(0).nodeSize + 1));
  await vi.waitFor(() => expect(requests).toHaveLength(2));
  // Block 1 now wraps after "Xcccc ": page 2 changes, page 3 is drawn again for its gap, page 1 is kept as it was.
  requests[1]!.answer({ pages: [first.pages[0]!, { number: 2, runs: [[1, 0, 0, 6]] }, first.pages[2]!] });
  await sleep(50);
  // find() copies what it returns; a kept decoration keeps its type, a rebuilt one has a new one.
  const typeOf = (decoration: object) => (decoration as { type: object }).type;
  const pageOne = before.filter((d) => d.from < view.state.doc.child(0).nodeSize).map(typeOf);
  expect(pageOne.length).toBeGreaterThan(0);
  expect(drawn().map(typeOf).filter((type) => before.map(typeOf).includes(type))).toEqual(pageOne);
  expect(marks()).toEqual([['wrap', 'bbbb'], ['gap', 'Xcccc dddd'], ['wrap', 'dddd'], ['gap', 'eeee ffff'], ['wrap', 'ffff']]);
});
