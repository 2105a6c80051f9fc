// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { FormatSelect, formatOptions } from '../../shell/FormatSelect';
import { formatAt } from '../formatAt';
import { screenplayElementTypes } from '../screenplayElements/elementTypes';
import {
  action, blockquote, br, character, codeBlock, dialogue, doc, h1, li, mention, ol, p, parenthetical, sceneHeading, shot,
  transition, ul, type TaggedNode,
} from '../testing/builder';
import { createTestEditor, cursorOf, pressKey, setDocument, storedDoc } from '../testing/testEditor';
import { applyElementType } from './applyElementType';

let editor: Editor;
beforeEach(() => {
  editor = createTestEditor();
});
afterEach(() => editor.destroy());

// Runs `key` on `before` and expects the document and the cursor of `after`.
function expectKey(before: TaggedNode, key: string, after: TaggedNode) {
  setDocument(editor, before);
  pressKey(editor, key);
  expect(storedDoc(editor.state.doc)).toEqual(storedDoc(after));
  if (after.tag.a !== undefined) expect(cursorOf(editor)).toEqual({ anchor: after.tag.a, head: after.tag.b ?? after.tag.a });
}

describe('Enter', () => {
  test.each<[string, TaggedNode, TaggedNode]>([
    ['scene heading -> action', doc(sceneHeading('INT. KITCHEN - DAY<a>'), p()), doc(sceneHeading('INT. KITCHEN - DAY'), action('<a>'), p())],
    ['empty action -> scene heading, the action stays', doc(action('<a>'), p()), doc(action(), sceneHeading('<a>'), p())],
    ['action of white space -> scene heading', doc(action('   <a>'), p()), doc(action('   '), sceneHeading('<a>'), p())],
    ['action of a mention and a line break counts as empty', doc(action(mention('JOHN'), br(), '<a>'), p()),
      doc(action(mention('JOHN'), br()), sceneHeading('<a>'), p())],
    ['action with text -> paragraph', doc(action('He runs.<a>'), p()), doc(action('He runs.'), p('<a>'), p())],
    ['character -> dialogue', doc(character('JOHN<a>'), p()), doc(character('JOHN'), dialogue('<a>'), p())],
    ['empty character stays, dialogue after it', doc(character('<a>'), p()), doc(character(), dialogue('<a>'), p())],
    ['dialogue -> action', doc(dialogue('Hi.<a>'), p()), doc(dialogue('Hi.'), action('<a>'), p())],
    ['dialogue ending in a mention -> action', doc(dialogue('Hi ', mention('JOHN'), '<a>'), p()),
      doc(dialogue('Hi ', mention('JOHN')), action('<a>'), p())],
    ['before a mention: split, both halves dialogue', doc(dialogue('Hi <a>', mention('JOHN')), p()),
      doc(dialogue('Hi '), dialogue('<a>', mention('JOHN')), p())],
    ['before a line break: split, both halves keep the type', doc(character('A<a>', br()), p()),
      doc(character('A'), character('<a>', br()), p())],
    ['parenthetical -> dialogue', doc(parenthetical('(sighs)<a>'), p()), doc(parenthetical('(sighs)'), dialogue('<a>'), p())],
    ['transition -> scene heading', doc(transition('CUT TO:<a>'), p()), doc(transition('CUT TO:'), sceneHeading('<a>'), p())],
    ['shot -> paragraph', doc(shot('CLOSE ON<a>'), p()), doc(shot('CLOSE ON'), p('<a>'), p())],
    ['middle of a character: two characters', doc(character('JO<a>HN'), p()), doc(character('JO'), character('<a>HN'), p())],
    ['start of a character: paragraph above, text keeps its type', doc(character('<a>JOHN'), p()), doc(p(), character('<a>JOHN'), p())],
    ['a range is deleted first, then the general split', doc(sceneHeading('<a>INT.<b>'), p()), doc(sceneHeading(), p('<a>'), p())],
    ['paragraph: general split', doc(p('Hello<a>')), doc(p('Hello'), p('<a>'))],
    ['list item: a new item', doc(ul(li(p('one<a>'))), p()), doc(ul(li(p('one')), li(p('<a>'))), p())],
    ['code block: a new line in the code', doc(codeBlock('x<a>'), p()), doc(codeBlock('x\n<a>'), p())],
    ['element inside a quote follows the rule too', doc(blockquote(character('JOHN<a>')), p()),
      doc(blockquote(character('JOHN'), dialogue('<a>')), p())],
  ])('%s', (_name, before, after) => expectKey(before, 'Enter', after));
});

describe('Tab and Shift-Tab', () => {
  const next = (i: number) => screenplayElementTypes[(i + 1) % 7]!;
  const previous = (i: number) => screenplayElementTypes[(i + 6) % 7]!;

  test.each(screenplayElementTypes.map((type, i) => [type, next(i), previous(i)]))(
    '%s: Tab gives %s, Shift-Tab gives %s',
    (type, afterTab, afterShiftTab) => {
      expectKey(doc(builderFor(type)('x<a>'), p()), 'Tab', doc(builderFor(afterTab)('x<a>'), p()));
      expectKey(doc(builderFor(type)('x<a>'), p()), 'Shift-Tab', doc(builderFor(afterShiftTab)('x<a>'), p()));
    },
  );

  test.each<[string, TaggedNode, string, TaggedNode]>([
    ['paragraph, Tab', doc(p('x<a>'), p()), 'Tab', doc(sceneHeading('x<a>'), p())],
    ['paragraph, Shift-Tab', doc(p('x<a>'), p()), 'Shift-Tab', doc(shot('x<a>'), p())],
    ['heading, Tab', doc(h1('x<a>'), p()), 'Tab', doc(sceneHeading('x<a>'), p())],
    ['list text is lifted out of the list first', doc(ul(li(p('one<a>'))), p()), 'Tab', doc(sceneHeading('one<a>'), p())],
    ['code text keeps its lines as line breaks', doc(codeBlock('a\nb<a>'), p()), 'Tab', doc(sceneHeading('a', br(), 'b<a>'), p())],
    ['every element in the range takes the type after the first one\'s',
      doc(character('<a>A'), dialogue('B'), parenthetical('C<b>'), p()), 'Tab',
      doc(dialogue('<a>A'), dialogue('B'), dialogue('C<b>'), p())],
  ])('%s', (_name, before, key, after) => expectKey(before, key, after));

  test('seven Tabs bring an element back to its type', () => {
    setDocument(editor, doc(dialogue('Hi<a>'), p()));
    for (let i = 0; i < 7; i++) pressKey(editor, 'Tab');
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(dialogue('Hi'), p())));
  });

  test('Tab is consumed even where no block can change', () => {
    setDocument(editor, doc(sceneHeading('x<a>'), p()));
    editor.commands.setNodeSelection(0);
    expect(pressKey(editor, 'Shift-Tab')).toBe(true);
  });
});

describe('Ctrl+1 to Ctrl+7', () => {
  // The keys follow the element select's order, so the nth option is Ctrl+n.
  test.each(formatOptions.map(([type, label], i) => [i + 1, label, type] as const))('Ctrl+%i sets %s', (n, _label, type) => {
    for (const start of [doc(p('x<a>'), p()), doc(character('x<a>'), p()), doc(ul(li(p('x<a>'))), p())]) {
      setDocument(editor, start);
      expect(pressKey(editor, `Mod-${n}`)).toBe(true);
      expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(builderFor(type)('x<a>'), p())));
    }
  });

  test('Ctrl+8 is not an element key', () => {
    setDocument(editor, doc(p('x<a>'), p()));
    expect(pressKey(editor, 'Mod-8')).toBe(false);
  });
});

describe('setting the type from the toolbar select or the menu', () => {
  test('turns a scene heading into a dialogue', () => {
    setDocument(editor, doc(sceneHeading('INT.<a>'), p()));
    expect(applyElementType(editor, 'dialogue')).toBe(true);
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(dialogue('INT.'), p())));
  });

  test('ignores a name that is not an element type', () => {
    setDocument(editor, doc(sceneHeading('INT.<a>'), p()));
    expect(applyElementType(editor, 'heading')).toBe(false);
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(sceneHeading('INT.'), p())));
  });

  test('the trailing paragraph turned into an action gets a new paragraph after it', () => {
    setDocument(editor, doc(sceneHeading('INT.'), p('<a>')));
    applyElementType(editor, 'action');
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(sceneHeading('INT.'), action(), p())));
  });
});

describe('the toolbar select on every kind of block', () => {
  afterEach(cleanup);

  // What the select shows for the block under the cursor, as the page draws it.
  function shown(): { value: string; label: string; choosable: boolean } {
    const { container } = render(<FormatSelect value={formatAt(editor.state.selection)} />);
    const select = container.querySelector('select')!;
    const option = select.selectedOptions[0]!;
    const shownOption = { value: select.value, label: option.textContent ?? '', choosable: !option.disabled };
    cleanup();
    return shownOption;
  }

  // Regression: a plain paragraph showed "Scene Heading", so choosing Scene Heading changed nothing.
  test.each<[string, TaggedNode, string, string]>([
    ['paragraph', doc(p('x<a>')), 'paragraph', 'Text'],
    ['bullet list item', doc(ul(li(p('x<a>'))), p()), 'listItem', 'List Item'],
    ['ordered list item', doc(ol(li(p('x<a>'))), p()), 'listItem', 'List Item'],
    ['heading', doc(h1('x<a>'), p()), 'heading', 'Heading'],
    ['quoted paragraph', doc(blockquote(p('x<a>')), p()), 'blockquote', 'Quote'],
    ['code block', doc(codeBlock('x<a>'), p()), 'codeBlock', 'Code'],
    ...screenplayElementTypes.map((type, i): [string, TaggedNode, string, string] =>
      [type, doc(builderFor(type)('x<a>'), p()), type, formatOptions[i]![1]]),
  ])('%s: shown as itself, and every element type can be chosen on it', (_name, start, value, label) => {
    setDocument(editor, start);
    const isElement = (screenplayElementTypes as readonly string[]).includes(value);
    expect(shown()).toEqual({ value, label, choosable: isElement });
    for (const type of screenplayElementTypes) {
      setDocument(editor, start);
      expect(applyElementType(editor, type)).toBe(true);
      expect(formatAt(editor.state.selection)).toBe(type);
      expect(editor.state.selection.$head.parent.textContent).toBe('x');
      expect(shown()).toEqual({ value: type, label: formatOptions.find(([t]) => t === type)![1], choosable: true });
    }
  });
});

function builderFor(type: string) {
  const builders: Record<string, (...children: Parameters<typeof p>) => TaggedNode> = {
    sceneHeading, action, character, dialogue, parenthetical, transition, shot,
  };
  return builders[type]!;
}
