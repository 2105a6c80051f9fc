// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { toStoredJson } from './document/storedJson';
import {
  action, blockquote, bold, br, character, code, codeBlock, dialogue, doc, h1, hr, italic, li, mention, ol, p, sceneHeading,
  strike, transition, ul, underline, type TaggedNode,
} from './testing/builder';
import { createTestEditor, pressKey, setDocument, storedDoc, typeText } from './testing/testEditor';

let editor: Editor;
beforeEach(() => {
  editor = createTestEditor();
});
afterEach(() => {
  editor.destroy();
  vi.useRealTimers();
});

const stored = (node: TaggedNode) => storedDoc(node);

describe('invariants', () => {
  test('selecting everything and deleting it leaves one empty paragraph', () => {
    setDocument(editor, doc(sceneHeading('INT.'), character('JOHN'), dialogue('Hi'), p()));
    pressKey(editor, 'Mod-a');
    pressKey(editor, 'Backspace');
    expect(storedDoc(editor.state.doc)).toEqual(stored(doc(p())));
  });

  test('a loaded document not ending in a paragraph gains one at the first click, which undo does not take away', () => {
    setDocument(editor, doc(sceneHeading('INT.<a>'), action('Rain.')));
    editor.commands.setTextSelection(3);
    expect(storedDoc(editor.state.doc)).toEqual(stored(doc(sceneHeading('INT.'), action('Rain.'), p())));
    pressKey(editor, 'Mod-z');
    expect(editor.state.doc.lastChild!.type.name).toBe('paragraph');
  });

  test('undoing the edit that needed the trailing paragraph takes it away with the edit', () => {
    setDocument(editor, doc(sceneHeading('INT.'), p('<a>')));
    pressKey(editor, 'Tab');
    pressKey(editor, 'Mod-z');
    expect(storedDoc(editor.state.doc)).toEqual(stored(doc(sceneHeading('INT.'), p())));
  });
});

describe('general keys', () => {
  test.each<[string, TaggedNode, string, TaggedNode]>([
    ['Backspace after a mention gives back the at sign', doc(dialogue('Hi ', mention('JOHN'), '<a>'), p()), 'Backspace', doc(dialogue('Hi @<a>'), p())],
    ['Backspace in an empty element at the start makes it a paragraph', doc(transition('<a>'), p()), 'Backspace', doc(p('<a>'), p())],
    ['Backspace at the start of a block joins it to the one before, which keeps its type',
      doc(character('JOHN'), dialogue('<a>Hi'), p()), 'Backspace', doc(character('JOHN<a>Hi'), p())],
    ['Mod-b makes the selection bold', doc(dialogue('<a>Hi<b>'), p()), 'Mod-b', doc(dialogue(bold('<a>Hi<b>')), p())],
    ['Mod-i makes it italic', doc(dialogue('<a>Hi<b>'), p()), 'Mod-i', doc(dialogue(italic('<a>Hi<b>')), p())],
    ['Mod-u underlines it', doc(dialogue('<a>Hi<b>'), p()), 'Mod-u', doc(dialogue(underline('<a>Hi<b>')), p())],
    ['Mod-Shift-s strikes it through', doc(dialogue('<a>Hi<b>'), p()), 'Mod-Shift-s', doc(dialogue(strike('<a>Hi<b>')), p())],
    ['inline code takes the place of every other mark', doc(dialogue(bold('<a>Hi<b>')), p()), 'Mod-e', doc(dialogue(code('<a>Hi<b>')), p())],
    ['Mod-Alt-0 makes a paragraph', doc(character('JOHN<a>'), p()), 'Mod-Alt-0', doc(p('JOHN<a>'), p())],
    ['Mod-Alt-1 makes a heading', doc(p('Notes<a>')), 'Mod-Alt-1', doc(h1('Notes<a>'), p())],
    ['Mod-Shift-8 makes a bullet list', doc(p('one<a>')), 'Mod-Shift-8', doc(ul(li(p('one<a>'))), p())],
    ['Mod-Shift-7 makes an ordered list', doc(p('one<a>')), 'Mod-Shift-7', doc(ol(li(p('one<a>'))), p())],
    ['Mod-Alt-c makes a code block', doc(p('one<a>')), 'Mod-Alt-c', doc(codeBlock('one<a>'), p())],
    ['Mod-Shift-b makes a quote', doc(p('one<a>')), 'Mod-Shift-b', doc(blockquote(p('one<a>')), p())],
    ['Shift-Enter breaks the line inside the element', doc(dialogue('Hi<a>'), p()), 'Shift-Enter', doc(dialogue('Hi', br(), '<a>'), p())],
    ['Mod-Enter too', doc(action('Hi<a>there'), p()), 'Mod-Enter', doc(action('Hi', br(), '<a>there'), p())],
  ])('%s', (_name, before, key, after) => {
    setDocument(editor, before);
    pressKey(editor, key);
    expect(storedDoc(editor.state.doc)).toEqual(stored(after));
    if (after.tag.a !== undefined) expect(editor.state.selection.from).toBe(after.tag.a);
  });

  test('Mod-a selects the whole document', () => {
    setDocument(editor, doc(sceneHeading('INT.<a>'), p('x')));
    pressKey(editor, 'Mod-a');
    const { from, to } = editor.state.selection;
    expect([from, to]).toEqual([0, editor.state.doc.content.size]);
  });
});

describe('copying', () => {
  test('puts the selection on the clipboard as the editor\'s markup and as text with blank lines between blocks', () => {
    setDocument(editor, doc(character('<a>JOHN'), dialogue('Hi ', mention('ANNA'), br(), 'there<b>'), p()));
    const data = new Map<string, string>();
    const copy = Object.assign(new Event('copy', { bubbles: true, cancelable: true }), {
      clipboardData: { clearData: () => data.clear(), setData: (type: string, value: string) => data.set(type, value) },
    });
    editor.view.dom.dispatchEvent(copy);
    expect(data.get('text/plain')).toBe('JOHN\n\nHi @ANNA\nthere');
    const markup = document.createElement('div');
    markup.innerHTML = data.get('text/html')!;
    expect([...markup.querySelectorAll('div')].map((block) => block.className)).toEqual(['character', 'dialogue']);
    const span = markup.querySelector('span')!;
    expect([Object.fromEntries([...span.attributes].map((a) => [a.name, a.value])), span.textContent]).toEqual([
      { 'data-type': 'mention', class: 'mention', 'data-id': 'ANNA', 'data-label': 'ANNA', 'data-mention-suggestion-char': '@' },
      '@ANNA',
    ]);
  });
});

describe('typing shortcuts', () => {
  test.each<[string, string, TaggedNode]>([
    ['## and a space', '## ', doc(editor_h(2), p())],
    ['- and a space', '- ', doc(ul(li(p())), p())],
    ['a number, a dot and a space', '3. ', doc(olFrom(3), p())],
    ['> and a space', '> ', doc(blockquote(p()), p())],
    ['three backticks, a language and a space', '```ts ', doc(codeBlockIn('ts'), p())],
    ['---', '---', doc(hr(), p())],
    ['double asterisks', 'a **b** ', doc(p('a ', bold('b'), ' '))],
    ['single underscores', 'a _b_ ', doc(p('a ', italic('b'), ' '))],
    ['single backticks', 'a `b` ', doc(p('a ', code('b'), ' '))],
  ])('%s', (_name, typed, after) => {
    setDocument(editor, doc(p('<a>')));
    typeText(editor, typed);
    expect(storedDoc(editor.state.doc)).toEqual(stored(after));
  });

  test('a web address followed by a space becomes a link', () => {
    setDocument(editor, doc(action('<a>'), p()));
    typeText(editor, 'see example.com ');
    const run = toStoredJson(editor.state.doc).content![0]!.content![1]!;
    expect(run.text).toBe('example.com');
    expect(run.marks![0]).toMatchObject({ type: 'link', attrs: { href: 'http://example.com' } });
  });

  test('Backspace right after a shortcut undoes it and keeps the typed characters', () => {
    setDocument(editor, doc(p('<a>')));
    typeText(editor, '# ');
    pressKey(editor, 'Backspace');
    expect(storedDoc(editor.state.doc)).toEqual(stored(doc(p('# '))));
  });
});

describe('undo', () => {
  test('changes less than 500 ms apart are undone together; a longer pause starts a new step', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    setDocument(editor, doc(action('<a>'), p()));
    typeText(editor, 'ab');
    vi.advanceTimersByTime(499);
    typeText(editor, 'c');
    vi.advanceTimersByTime(501);
    typeText(editor, 'd');
    pressKey(editor, 'Mod-z');
    expect(editor.state.doc.firstChild!.textContent).toBe('abc');
    pressKey(editor, 'Mod-z');
    expect(editor.state.doc.firstChild!.textContent).toBe('');
  });

  test('Shift-Mod-z and Mod-y redo', () => {
    setDocument(editor, doc(action('Rain<a>'), p()));
    pressKey(editor, 'Tab');
    pressKey(editor, 'Mod-z');
    pressKey(editor, 'Shift-Mod-z');
    expect(editor.state.doc.firstChild!.type.name).toBe('character');
    pressKey(editor, 'Mod-z');
    pressKey(editor, 'Mod-y');
    expect(editor.state.doc.firstChild!.type.name).toBe('character');
  });
});

describe('placeholders', () => {
  const hintShown = () => {
    const shown = editor.view.dom.querySelectorAll('.is-empty');
    return shown.length ? [...shown].map((node) => `${node.className.replace(/\s*is-empty/, '')}: ${node.getAttribute('data-placeholder')}`) : null;
  };

  test.each<[string, TaggedNode, string[] | null]>([
    ['an empty scene heading under the cursor', doc(sceneHeading('<a>'), p()), ['scene-heading: INT./EXT. PLACE - TIME OF DAY']],
    ['an empty transition', doc(transition('<a>'), p()), ['transition: CUT TO:']],
    ['only the block holding the cursor', doc(character(), dialogue('<a>'), p()), ['dialogue: Write some dialog for your character to say.']],
    ['an element with text', doc(character('J<a>'), p()), null],
    ['an element holding only a mention', doc(character(mention('JOHN'), '<a>'), p()), null],
    ['the one empty paragraph of an empty document', doc(p('<a>')), [': Start writing...']],
    ['an empty paragraph among other blocks', doc(sceneHeading('INT.'), p('<a>')), null],
    ['an empty element inside a quote', doc(blockquote(character('<a>')), p()), null],
  ])('%s', (_name, start, expected) => {
    setDocument(editor, start);
    expect(hintShown()).toEqual(expected);
  });

  test('the hint follows the cursor through edits and moves', () => {
    setDocument(editor, doc(character('JOHN<a>'), p()));
    pressKey(editor, 'Enter');
    expect(hintShown()).toEqual(['dialogue: Write some dialog for your character to say.']);
    typeText(editor, 'x');
    expect(hintShown()).toBeNull();
    const { from } = editor.state.selection;
    editor.commands.deleteRange({ from: from - 1, to: from });
    expect(hintShown()).toEqual(['dialogue: Write some dialog for your character to say.']);
    editor.commands.setTextSelection(2);
    expect(hintShown()).toBeNull();
  });

  test('nothing is hinted while the editor is not editable', () => {
    setDocument(editor, doc(sceneHeading('<a>'), p()));
    editor.setEditable(false);
    expect(hintShown()).toBeNull();
  });
});

function editor_h(level: number) {
  return Object.assign(h1().type.create({ level }), { tag: {} });
}

function olFrom(start: number) {
  return Object.assign(ol(li(p())).type.create({ start, type: null }, li(p())), { tag: {} });
}

function codeBlockIn(language: string) {
  return Object.assign(codeBlock().type.create({ language }), { tag: {} });
}
