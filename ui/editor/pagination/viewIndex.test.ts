// @vitest-environment jsdom
import { EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet, EditorView } from '@tiptap/pm/view';
import { expect, test } from 'vitest';
import { action, blockquote, dialogue, doc, hr, li, mention, p, sceneHeading, ul } from '../testing/builder';
import { viewIndex } from './viewIndex';

test('finds the same DOM as the view for every position, past widgets and into lists and quotes', () => {
  const start = doc(
    sceneHeading('INT. HALL - NIGHT'),
    action('She waits for ', mention('ANNA'), '.'),
    ul(li(p('one'), p('two')), li(p('three'))),
    hr(),
    blockquote(p('quoted'), dialogue('inside')),
    p(),
  );
  const widget = (pos: number) => Decoration.widget(pos, () => document.createElement('span'));
  // Widgets between blocks and inside one: they take no position, so nothing after them may shift.
  const decorations = DecorationSet.create(start, [widget(0), widget(19), widget(22), widget(start.content.size)]);
  const view = new EditorView(document.createElement('div'), {
    state: EditorState.create({ doc: start }),
    decorations: () => decorations,
  });
  const index = viewIndex(view);
  for (let pos = 0; pos <= start.content.size; pos++) {
    expect(index.nodeDOM(pos), `nodeDOM(${pos})`).toBe(view.nodeDOM(pos));
    for (const side of [-1, 1]) {
      const ours = index.domAtPos(pos, side);
      const theirs = view.domAtPos(pos, side);
      expect([ours.node, ours.offset], `domAtPos(${pos}, ${side})`).toEqual([theirs.node, theirs.offset]);
    }
  }
  view.destroy();
});
