// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { projectStore } from '../../state/appStore';
import { action, bold, br, codeBlock, dialogue, doc, mention, p, type TaggedNode } from '../testing/builder';
import { stubLayout } from '../testing/layoutStubs';
import { createTestEditor, pressKey, setDocument, storedDoc, typeText } from '../testing/testEditor';
import { mentionSuggestionKey } from './mention';
import { mentionQuery } from './suggestionMatch';

stubLayout();

let editor: Editor;
beforeAll(() => {
  projectStore.getState().updateProjectData({
    characters: [{ id: '1', name: 'John' }, { id: '2', name: 'Johanna' }],
    props: [{ id: '3', name: 'Joint' }],
    locations: [{ id: '4', name: "St. John's Church" }],
  });
});
beforeEach(() => {
  editor = createTestEditor();
});
afterEach(() => editor.destroy());

const suggestion = () => mentionSuggestionKey.getState(editor.state) as { active: boolean; query: string | null };
const openQuery = () => (suggestion().active ? suggestion().query : null);
// The items arrive after the query, as the suggestion fetches them.
// The popup is drawn by React, whose updates may land a little after one timer tick.
const settle = () => new Promise((resolve) => setTimeout(resolve, 25));
const rows = () => [...document.querySelectorAll<HTMLElement>('.mention-row')];
const highlighted = () => document.querySelector('.mention-row.is-selected')?.querySelector('.mention-label')?.textContent;

async function typeQuery(start: TaggedNode, typed: string) {
  setDocument(editor, start);
  typeText(editor, typed);
  await settle();
}

describe('when the at sign starts a suggestion', () => {
  test.each<[string, string, { at: number; query: string } | null]>([
    ['at the start of the run', '@jo', { at: 0, query: 'jo' }],
    ['after a space, with an empty query', 'Hi @', { at: 3, query: '' }],
    ['the last at sign counts', 'a @b @c', { at: 5, query: 'c' }],
    ['after a letter, as in an e-mail address', 'mail@jo', null],
    ['a space typed after the query ends it', '@jo ', null],
    ['a second at sign in the query ends it', '@jo@x', null],
  ])('%s', (_name, before, expected) => {
    expect(mentionQuery(before)).toEqual(expected);
  });

  test.each<[string, TaggedNode, string, string | null]>([
    ['in an empty element', doc(dialogue('<a>'), p()), '@jo', 'jo'],
    ['right after a mention', doc(dialogue(mention('Anna'), '<a>'), p()), '@j', 'j'],
    ['right after a line break', doc(action('Hi', br(), '<a>'), p()), '@j', 'j'],
    ['at the start of a run after bold text', doc(action(bold('Hi'), '@j<a>'), p()), 'o', 'jo'],
    ['not after a letter', doc(action('mail<a>'), p()), '@j', null],
    ['not in a code block', doc(codeBlock('<a>'), p()), '@j', null],
  ])('%s', (_name, start, typed, query) => {
    setDocument(editor, start);
    typeText(editor, typed);
    expect(openQuery()).toBe(query);
  });
});

describe('choosing an item', () => {
  test('lists the matches with their kind, highlighting the first row', async () => {
    await typeQuery(doc(dialogue('<a>'), p()), '@jo');
    expect(rows().map((row) => row.textContent)).toEqual([
      'JohnCharacter', 'JohannaCharacter', 'JointProp', "St. John's ChurchLocation",
    ]);
    expect(highlighted()).toBe('John');
  });

  test('the arrows wrap around: ArrowUp on the first row highlights the last', async () => {
    await typeQuery(doc(dialogue('<a>'), p()), '@jo');
    pressKey(editor, 'ArrowUp');
    await settle();
    expect(highlighted()).toBe("St. John's Church");
    pressKey(editor, 'ArrowDown');
    await settle();
    expect(highlighted()).toBe('John');
  });

  test('a changed list starts again at its first row', async () => {
    await typeQuery(doc(dialogue('<a>'), p()), '@jo');
    pressKey(editor, 'ArrowDown');
    typeText(editor, 'h');
    await settle();
    expect([rows().length, highlighted()]).toEqual([3, 'John']);
  });

  test.each<[string, TaggedNode, string, TaggedNode]>([
    ['Enter stores the record\'s id and its name as label, then one space, the cursor after it',
      doc(dialogue('Hi <a>'), p()), '@Jo', doc(dialogue('Hi ', mention('John', '1'), ' <a>'), p())],
    ['a space already after the cursor is the one space',
      doc(dialogue('Hi <a> there'), p()), '@Jo', doc(dialogue('Hi ', mention('John', '1'), ' <a>there'), p())],
  ])('%s', async (_name, start, typed, expected) => {
    await typeQuery(start, typed);
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(expected));
    expect(editor.state.selection.from).toBe(expected.tag.a);
    expect(openQuery()).toBeNull();
    await settle();
    expect(rows()).toHaveLength(0);
  });

  test('Enter with no match inserts nothing and makes no new line', async () => {
    await typeQuery(doc(dialogue('<a>'), p()), '@zz');
    expect(document.querySelector('.mention-empty')?.textContent).toBe('No result found');
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(dialogue('@zz'), p())));
  });

  test('the mouse highlights the row under it, and a click inserts that row', async () => {
    await typeQuery(doc(dialogue('<a>'), p()), '@jo');
    rows()[2]!.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    // React applies a hover update on its own schedule, which may come after one timer tick.
    await vi.waitFor(() => expect(highlighted()).toBe('Joint'));
    rows()[2]!.click();
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(dialogue(mention('Joint', '3'), ' '), p())));
  });
});

describe('dismissing and reopening', () => {
  test('after Escape more letters of the query keep it closed; a space typed and taken back reopens it', async () => {
    await typeQuery(doc(dialogue('Hi <a>'), p()), '@j');
    expect(pressKey(editor, 'Escape')).toBe(true);
    typeText(editor, 'o');
    await settle();
    expect([openQuery(), rows().length]).toEqual([null, 0]);
    typeText(editor, ' ');
    // The browser deletes a typed character itself; no key handler does.
    const { from } = editor.state.selection;
    editor.view.dispatch(editor.state.tr.delete(from - 1, from));
    expect(openQuery()).toBe('jo');
  });

  test('Backspace right after a mention gives back the at sign and opens the suggestion with an empty query', async () => {
    setDocument(editor, doc(dialogue('Hi ', mention('John'), '<a>'), p()));
    pressKey(editor, 'Backspace');
    await settle();
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(doc(dialogue('Hi @'), p())));
    expect(openQuery()).toBe('');
    expect(rows()).toHaveLength(4);
  });
});
