// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest';
import { projectStore } from '../../state/appStore';
import { action, character, dialogue, doc, p, sceneHeading, type TaggedNode } from '../testing/builder';
import { stubLayout } from '../testing/layoutStubs';
import { createTestEditor, pressKey, setDocument, storedDoc, typeText } from '../testing/testEditor';
import { mentionSuggestionKey } from '../mention/mention';
import { completionKey } from './completion';
import { completionFor, type Sources } from './offers';
import { cueSpeaker, headingParts, vocabularyOf } from './vocabulary';

stubLayout();

// A script whose cues and headings make the vocabulary of the tables below.
const scriptBlocks = () => [
  sceneHeading('INT. KITCHEN - NIGHT'),
  character('ANNA'), dialogue('Hi.'),
  character('Bob (V.O.)'), dialogue('Yes.'),
  character('BOB'), dialogue('No.'),
  character('bob (cont\'d)'), dialogue('Fine.'),
  sceneHeading('EXT. GARDEN - DUSK'),
  character('ANNABEL'), dialogue('Hm.'),
  sceneHeading('INT. KITCHEN - DAY'),
  character('ANNABEL'),
];
const script = doc(...scriptBlocks(), p());

describe('what a script uses', () => {
  test.each<[string, string]>([
    ['Anna', 'ANNA'],
    ['  anna  (V.O.) ', 'ANNA'],
    ["MR. SMITH (O.S.) (CONT'D)", 'MR. SMITH'],
    ['(V.O.)', ''],
    ['ANNA (unclosed', 'ANNA'],
  ])('the speaker of the cue %j is %j', (cue, speaker) => {
    expect(cueSpeaker(cue)).toBe(speaker);
  });

  test.each<[string, { prefixEnd: number; location: string; time: string }]>([
    ['INT. KITCHEN - NIGHT', { prefixEnd: 5, location: 'KITCHEN', time: 'NIGHT' }],
    ['int./ext. car - moving - later', { prefixEnd: 10, location: 'car - moving', time: 'later' }],
    ['I/E HALL', { prefixEnd: 4, location: 'HALL', time: '' }],
    ['INTERIOR', { prefixEnd: 0, location: 'INTERIOR', time: '' }],
  ])('the heading %j', (text, expected) => {
    expect(headingParts(text)).toMatchObject(expected);
  });

  test('counts the speakers, locations and times', () => {
    const vocabulary = vocabularyOf(script);
    expect(Object.fromEntries(vocabulary.cues)).toEqual({ ANNA: 1, BOB: 3, ANNABEL: 2 });
    expect(Object.fromEntries(vocabulary.locations)).toEqual({ KITCHEN: 2, GARDEN: 1 });
    expect(Object.fromEntries(vocabulary.times)).toEqual({ NIGHT: 1, DUSK: 1, DAY: 1 });
  });
});

describe('what is offered', () => {
  const sources: Sources = { vocabulary: vocabularyOf(script), characters: ['Zoe', 'Bobby', 'anna', 'Mr. Smith', 'Smithers'], locations: ['Garage', 'Attic'] };
  const offered = (type: string, before: string) => {
    const completion = completionFor(type, before, sources);
    return completion && completion.offers.map((offer) => offer.label);
  };

  test.each<[string, string, string, string[] | null]>([
    ['a cue: the names that begin with the letters, most used first, the Characters module too', 'character', 'b', ['BOB', 'BOBBY']],
    ['any letter case', 'character', 'an', ['ANNABEL', 'ANNA']],
    ['a later word that begins with the letters comes after', 'character', 'sm', ['SMITHERS', 'MR. SMITH']],
    ['a name typed in full is finished: nothing', 'character', 'anna', []],
    ['an empty cue offers nothing (Tab still cycles the element)', 'character', '', null],
    ['"(" offers the extensions', 'character', 'ANNA (', ['V.O.', 'O.S.', 'O.C.', "CONT'D"]],
    ['narrowed by what follows it', 'character', 'ANNA (o', ['O.S.', 'O.C.']],
    ['an extension already closed: nothing', 'character', 'ANNA (V.O.) ', null],
    ['a heading: the place prefixes at the start', 'sceneHeading', 'i', ['INT.', 'INT./EXT.', 'I/E']],
    ['then the locations, used ones first, the Locations module too', 'sceneHeading', 'INT. ', ['KITCHEN', 'GARDEN', 'GARAGE', 'ATTIC']],
    ['narrowed by what is typed', 'sceneHeading', 'ext. ga', ['GARDEN', 'GARAGE']],
    ['after " - " the times of day, used ones first, those of the script too', 'sceneHeading', 'INT. HALL - ', [
      'DAY', 'NIGHT', 'DUSK', 'CONTINUOUS', 'LATER', 'MOMENTS LATER']],
    ['narrowed, the beginning first', 'sceneHeading', 'INT. HALL - la', ['LATER', 'MOMENTS LATER']],
    ['an empty heading offers nothing', 'sceneHeading', '', null],
    ['nor does an action', 'action', 'ANN', null],
  ])('%s', (_name, type, before, expected) => {
    expect(offered(type, before)).toEqual(expected);
  });

  test('what accepting writes', () => {
    const accept = (type: string, before: string) => {
      const completion = completionFor(type, before, sources)!;
      return before.slice(0, completion.from) + completion.insert(completion.offers[0]!);
    };
    expect(accept('character', '  bo')).toBe('  BOB');
    expect(accept('character', 'ANNA (v')).toBe('ANNA (V.O.)');
    expect(accept('sceneHeading', 'e')).toBe('EXT. ');
    expect(accept('sceneHeading', 'INT. KITCHEN - m')).toBe('INT. KITCHEN - MOMENTS LATER');
  });
});

describe('the vocabulary follows the edits', () => {
  let editor: Editor;
  beforeEach(() => {
    editor = createTestEditor();
  });
  afterEach(() => editor.destroy());

  const vocabulary = () => completionKey.getState(editor.state)!.vocabulary;
  const asObject = (v: ReturnType<typeof vocabulary>) => JSON.stringify([...v.cues, '|', ...v.locations, '|', ...v.times].sort());

  test.each<[string, (e: Editor) => void]>([
    ['typing in a cue', (e) => e.commands.insertContentAt(3, 'X')],
    ['deleting a block', (e) => e.commands.deleteRange({ from: 0, to: script.child(0).nodeSize + script.child(1).nodeSize })],
    ['turning a cue into action', (e) => e.chain().setTextSelection(script.child(0).nodeSize + 2).setNode('action').run()],
    ['replacing the whole document', (e) => e.commands.setContent(doc(sceneHeading('EXT. ROOF - DAY'), character('ZED')).toJSON())],
    ['splitting a heading', (e) => e.chain().setTextSelection(7).splitBlock().run()],
  ])('%s: the same as counting the script again', (_name, edit) => {
    setDocument(editor, script);
    edit(editor);
    expect(asObject(vocabulary())).toBe(asObject(vocabularyOf(editor.state.doc)));
  });
});

describe('the popup in the editor', () => {
  let editor: Editor;
  beforeAll(() => {
    projectStore.getState().updateProjectData({ characters: [{ id: '1', name: 'Zoe' }], locations: [], props: [] });
  });
  beforeEach(() => {
    editor = createTestEditor();
  });
  afterEach(() => {
    editor.destroy();
    document.body.replaceChildren();
  });

  const open = () => completionKey.getState(editor.state)!.open;
  const rows = () => [...document.querySelectorAll('.completion-popup .mention-row')].map((row) => row.textContent);
  const selected = () => document.querySelector('.completion-popup .mention-row.is-selected .mention-label')?.textContent;
  const start = (last: TaggedNode) => setDocument(editor, doc(...scriptBlocks(), last, p()));
  const lastBlocks = () => editor.state.doc.content.content.slice(-3, -1).map((n) => [n.type.name, n.textContent]);

  test('typing in a cue opens the list; Tab accepts the highlighted name', () => {
    start(character('<a>'));
    typeText(editor, 'an');
    expect(rows()).toEqual(['ANNABELCharacter', 'ANNACharacter']);
    expect(pressKey(editor, 'Tab')).toBe(true);
    expect(editor.state.doc.child(editor.state.doc.childCount - 2).textContent).toBe('ANNABEL');
    expect([open(), rows()]).toEqual([null, []]);
  });

  test('the arrows move the highlight around the ends, Enter accepts it, and Enter then goes on to dialogue', () => {
    start(character('<a>'));
    typeText(editor, 'an');
    pressKey(editor, 'ArrowUp');
    expect(selected()).toBe('ANNA');
    pressKey(editor, 'ArrowDown');
    pressKey(editor, 'ArrowDown');
    expect(selected()).toBe('ANNA');
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(lastBlocks()).toEqual([['character', 'ANNA'], ['dialogue', '']]);
  });

  test('Escape dismisses it; it stays away while the name is typed, and returns for the extension', () => {
    start(character('<a>'));
    typeText(editor, 'z');
    expect(rows()).toEqual(['ZOECharacter']);
    expect(pressKey(editor, 'Escape')).toBe(true);
    typeText(editor, 'o');
    expect(open()).toBeNull();
    typeText(editor, 'e (');
    expect(open()?.offers.map((o) => o.label)).toEqual(['V.O.', 'O.S.', 'O.C.', "CONT'D"]);
    pressKey(editor, 'Tab');
    expect(lastBlocks()[1]).toEqual(['character', 'zoe (V.O.)']);
  });

  test.each<[string, TaggedNode, string, string, string[][]]>([
    ['Enter with nothing offered flows to dialogue', character('<a>'), 'Quinn', 'Enter', [['character', 'Quinn'], ['dialogue', '']]],
    ['Tab with nothing offered cycles the element', character('<a>'), 'Quinn', 'Tab', [['character', 'ANNABEL'], ['dialogue', 'Quinn']]],
    ['Tab in an empty cue cycles the element', character('<a>'), '', 'Tab', [['character', 'ANNABEL'], ['dialogue', '']]],
    ['a heading: Tab takes the prefix, then the location', sceneHeading('<a>'), 'e', 'Tab', [['character', 'ANNABEL'], ['sceneHeading', 'EXT. ']]],
  ])('%s', (_name, last, typed, key, expected) => {
    start(last);
    typeText(editor, typed);
    pressKey(editor, key);
    expect(lastBlocks()).toEqual(expected);
  });

  test('heading: prefix, location, time, each accepted with Tab', () => {
    start(sceneHeading('<a>'));
    typeText(editor, 'i');
    pressKey(editor, 'Tab');
    typeText(editor, 'k');
    pressKey(editor, 'Tab');
    typeText(editor, ' - c');
    pressKey(editor, 'Tab');
    expect(lastBlocks()[1]).toEqual(['sceneHeading', 'INT. KITCHEN - CONTINUOUS']);
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(editor.state.selection.$from.parent.type.name).toBe('action');
  });

  test('the at sign keeps its own popup: the completion stays away', () => {
    start(character('<a>'));
    typeText(editor, '@z');
    expect((mentionSuggestionKey.getState(editor.state) as { active: boolean }).active).toBe(true);
    expect(open()).toBeNull();
  });

  test('a click on a row accepts it', () => {
    start(character('<a>'));
    typeText(editor, 'an');
    document.querySelectorAll<HTMLElement>('.completion-popup .mention-row')[1]!.click();
    expect(lastBlocks()[1]).toEqual(['character', 'ANNA']);
    expect(storedDoc(editor.state.doc).content!.length).toBe(script.childCount + 1);
  });
});
