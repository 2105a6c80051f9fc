// @vitest-environment jsdom
import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, test } from 'vitest';
import { scriptExtensions } from '../extensions';
import { writerNotesKey } from './writerNotes';

let editor: Editor;
afterEach(() => editor?.destroy());

const action = (...content: object[]) => ({ type: 'action', content });
const text = (value: string) => ({ type: 'text', text: value });

// Each decoration as [class, the text it covers, or "block" for a whole block].
function drawn(): string[][] {
  const { doc } = editor.state;
  return writerNotesKey
    .getState(editor.state)!
    .find()
    .sort((a, b) => a.from - b.from)
    .map((d) => {
      const cls = (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class;
      return doc.nodeAt(d.from)?.isBlock && d.to === d.from + doc.nodeAt(d.from)!.nodeSize ? [cls, 'block'] : [cls, doc.textBetween(d.from, d.to)];
    });
}

describe('writer notes', () => {
  test('notes and boneyard are greyed; a block of nothing else is marked unprinted, one with a mention is not', () => {
    editor = new Editor({
      extensions: scriptExtensions(),
      content: {
        type: 'doc',
        content: [
          action(text('He waits. [[too slow?]]')),
          action(text('[[a]] /* b */')),
          action(text('[[c]] '), { type: 'mention', attrs: { id: '1', label: 'KEY' } }),
          action(text('[[ never closed')),
        ],
      },
    });
    expect(drawn()).toEqual([
      ['script-note', '[[too slow?]]'],
      ['script-unprinted', 'block'],
      ['script-note', '[[a]]'],
      ['script-boneyard', '/* b */'],
      ['script-note', '[[c]]'],
    ]);
  });

  test('an edit rescans only the block it touched, closing and opening notes as typed', () => {
    editor = new Editor({ extensions: scriptExtensions(), content: { type: 'doc', content: [action(text('one [[x')), action(text('[[y]]'))] } });
    expect(drawn()).toEqual([['script-unprinted', 'block'], ['script-note', '[[y]]']]);
    editor.commands.insertContentAt(8, ']]');
    expect(drawn()).toEqual([['script-note', '[[x]]'], ['script-unprinted', 'block'], ['script-note', '[[y]]']]);
    const { doc } = editor.state;
    editor.commands.insertContentAt(doc.child(0).nodeSize + doc.child(1).nodeSize - 1, ' said');
    expect(drawn()).toEqual([['script-note', '[[x]]'], ['script-note', '[[y]]']]);
  });
});
