// @vitest-environment jsdom
import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import {
  action, blockquote, bold, br, character, dialogue, doc, italic, li, mention, p, sceneHeading, ul, type TaggedNode,
} from '../testing/builder';
import { createTestEditor, cursorOf, pressKey, setDocument, storedDoc, typeText } from '../testing/testEditor';
import { closeFind, findStep, openFind, replaceAll, replaceCurrent, setFindQuery } from './commands';
import { countLabel } from './FindBar';
import { compileQuery, documentMatches, type FindQuery, type MatchRange } from './findMatches';
import { currentIndex, findState, listMatches } from './findState';

const query = (text: string, options: Partial<FindQuery> = {}): FindQuery => ({ text, caseSensitive: false, wholeWord: false, ...options });

// The document's text with each match in brackets: blocks joined by " / ", a mention as @NAME, a line break as |.
function bracketed(node: PMNode, ranges: MatchRange[]): string {
  const starts = new Set(ranges.map((r) => r.from));
  const ends = new Set(ranges.map((r) => r.to));
  const blocks: string[] = [];
  node.descendants((block, blockPos) => {
    if (!block.isTextblock) return true;
    let out = '';
    let pos = blockPos + 1;
    block.forEach((child) => {
      if (child.isText) {
        for (const char of child.text!) {
          if (ends.has(pos)) out += ']';
          if (starts.has(pos)) out += '[';
          out += char;
          pos += char.length;
        }
      } else {
        if (ends.has(pos)) out += ']';
        out += child.type.name === 'mention' ? `@${child.attrs.label as string}` : '|';
        pos += child.nodeSize;
      }
    });
    if (ends.has(pos)) out += ']';
    blocks.push(out);
    return false;
  });
  return blocks.join(' / ');
}

describe('finding matches', () => {
  test.each<[string, TaggedNode, FindQuery, string]>([
    ['any case by default', doc(action('Cat cat CAT')), query('cat'), '[Cat] [cat] [CAT]'],
    ['match case', doc(action('Cat cat CAT')), query('cat', { caseSensitive: true }), 'Cat [cat] CAT'],
    ['whole word', doc(action('cat concat cats cat.')), query('cat', { wholeWord: true }), '[cat] concat cats [cat].'],
    ['whole word: accented letters are part of a word', doc(action('été étés')), query('été', { wholeWord: true }), '[été] étés'],
    ['whole word: a failed candidate does not hide one inside it', doc(action('aaa aa')), query('aa', { wholeWord: true }), 'aaa [aa]'],
    ['across bold and italic runs', doc(action('sa', bold('lt'), italic('y'), ' salty')), query('salty'), '[salty] [salty]'],
    ['not across a mention', doc(action('Hi ', mention('JOHN'), ' there')), query('Hi  there'), 'Hi @JOHN there'],
    ['not the label of a mention', doc(action('Hi ', mention('JOHN'), ' there')), query('JOHN'), 'Hi @JOHN there'],
    ['text on either side of a mention', doc(action('ok ', mention('JOHN'), ' ok')), query('ok'), '[ok] @JOHN [ok]'],
    ['right against a mention, whole word', doc(action('x', mention('JOHN'), 'y')), query('y', { wholeWord: true }), 'x@JOHN[y]'],
    ['not across a line break', doc(action('ab', br(), 'cd')), query('bc'), 'ab|cd'],
    ['not across blocks', doc(action('ab'), action('cd')), query('bc'), 'ab / cd'],
    ['overlapping candidates: left to right, never overlapping', doc(action('aaaaa')), query('aa'), '[aa][aa]a'],
    ['characters that mean something in a pattern are literal', doc(character('JOHN (V.O.)'), character('JOHN (VXOX)')), query('(V.O.)'),
      'JOHN [(V.O.)] / JOHN (VXOX)'],
    ['inside lists and quotes', doc(ul(li(p('one fish'))), blockquote(dialogue('red fish'))), query('fish'), 'one [fish] / red [fish]'],
    ['an empty query finds nothing', doc(action('abc')), query(''), 'abc'],
  ])('%s', (_name, start, find, expected) => {
    expect(bracketed(start, documentMatches(start, compileQuery(find)))).toBe(expected);
  });
});

let editor: Editor;
beforeEach(() => {
  editor = createTestEditor();
});
afterEach(() => editor.destroy());

const run = (command: (state: Editor['state'], dispatch: Editor['view']['dispatch']) => boolean) => command(editor.state, editor.view.dispatch);
const find = () => findState(editor.state);
const shownCount = () => countLabel(find().query, currentIndex(find()), find().total);

function search(start: TaggedNode, text: string, options: Partial<FindQuery> = {}): void {
  setDocument(editor, start);
  run(openFind());
  run(setFindQuery(query(text, options)));
}

// The matches and their decorations as a fresh search of the document would give them.
function expectUpToDate(): void {
  const state = find();
  const fresh = documentMatches(editor.state.doc, compileQuery(state.query));
  expect(listMatches(state)).toEqual(fresh);
  expect(state.total).toBe(fresh.length);
  expect(state.blocks.map((b) => b.node)).toEqual(Array.from({ length: editor.state.doc.childCount }, (_, i) => editor.state.doc.child(i)));
  const drawn = state.decorations.find().map((d) => ({ from: d.from, to: d.to })).sort((a, b) => a.from - b.from);
  expect(drawn).toEqual(fresh);
}

describe('replace all', () => {
  test.each<[string, TaggedNode, FindQuery, string, TaggedNode]>([
    ['in every block, any case', doc(sceneHeading('INT. HOUSE'), action('The house is a House.'), p()), query('house'), 'barn',
      doc(sceneHeading('INT. barn'), action('The barn is a barn.'), p())],
    ['across marks: the replacement takes the marks of the text it starts on', doc(action(bold('sa'), 'lty'), p()), query('salt'), 'pepper',
      doc(action(bold('pepper'), 'y'), p())],
    ['around mentions, which stay', doc(action('go ', mention('ANN'), ' go'), p()), query('go'), 'run',
      doc(action('run ', mention('ANN'), ' run'), p())],
    ['an empty replacement deletes', doc(action('a-b-c'), p()), query('-'), '', doc(action('abc'), p())],
    ['a replacement holding the query is not replaced again', doc(action('a b'), p()), query('a'), 'aa', doc(action('aa b'), p())],
    ['whole words only', doc(action('cat concat'), p()), query('cat', { wholeWord: true }), 'dog', doc(action('dog concat'), p())],
  ])('%s', (_name, start, findQuery, replacement, expected) => {
    setDocument(editor, start);
    run(openFind());
    run(setFindQuery(findQuery));
    expect(run(replaceAll(replacement))).toBe(true);
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(expected));
    expectUpToDate();
  });

  test('is one undo step, kept apart from the typing just before it', () => {
    // The typing ends right at the last match, where the history would otherwise join the two.
    const start = doc(action('one cat'), action('two cats'), action('three cat<a>'), p());
    setDocument(editor, start);
    typeText(editor, '!');
    const typed = storedDoc(editor.state.doc);
    run(openFind());
    run(setFindQuery(query('cat')));
    run(replaceAll('dog'));
    expect(editor.state.doc.textContent).toBe('one dogtwo dogsthree dog!');
    editor.commands.undo();
    expect(storedDoc(editor.state.doc)).toEqual(typed);
    expectUpToDate();
    expect(find().total).toBe(3);
    editor.commands.undo();
    expect(storedDoc(editor.state.doc)).toEqual(storedDoc(start));
  });
});

describe('moving between matches', () => {
  const start = doc(action('a x a'), action('<a>a'), action('a'), p());

  test('the first match is the one at the cursor; Enter and F3 go on, Shift goes back, both wrap', () => {
    search(start, 'a');
    expect(shownCount()).toBe('3 of 4');
    expect(cursorOf(editor)).toEqual({ anchor: find().current!.from, head: find().current!.to });
    run(findStep(1));
    expect(shownCount()).toBe('4 of 4');
    run(findStep(1));
    expect(shownCount()).toBe('1 of 4');
    pressKey(editor, 'Shift-F3');
    expect(shownCount()).toBe('4 of 4');
    pressKey(editor, 'F3');
    expect(shownCount()).toBe('1 of 4');
  });

  // Regression: an appended transaction selected the match, and the element select never heard of it.
  test('the transaction that moves to a match selects it itself; typing elsewhere moves nothing', () => {
    search(start, 'a');
    const seen: boolean[] = [];
    editor.on('transaction', ({ transaction }) => void seen.push(transaction.selectionSet));
    run(findStep(1));
    expect(seen).toEqual([true]);
    const { reveals } = find();
    editor.commands.setTextSelection(3);
    typeText(editor, 'a');
    expect(find()).toMatchObject({ reveals, total: 5 });
  });

  test('after the cursor moves, the next match is the one after the cursor', () => {
    search(start, 'a');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 2)));
    run(findStep(1));
    expect(shownCount()).toBe('2 of 4');
  });

  test('the count reads "No matches" and nothing moves when nothing matches', () => {
    search(start, 'zzz');
    expect(shownCount()).toBe('No matches');
    expect(run(findStep(1))).toBe(false);
    expect(countLabel(query(''), 0, 0)).toBe('');
  });

  test('replace one replaces the current match and moves on to the next', () => {
    search(doc(action('<a>cat cat'), action('cat'), p()), 'cat');
    run(replaceCurrent('dog'));
    expect(editor.state.doc.textContent).toBe('dog catcat');
    expect(shownCount()).toBe('1 of 2');
    expect(editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to)).toBe('cat');
    expect(editor.state.selection.from).toBe(5);
    expectUpToDate();
  });

  test('Escape closes the bar, leaves the current match selected and drops every decoration', () => {
    search(start, 'a');
    run(findStep(1));
    const current = find().current!;
    expect(pressKey(editor, 'Escape')).toBe(true);
    expect(find().open).toBe(false);
    expect(find().decorations.find()).toEqual([]);
    expect(cursorOf(editor)).toEqual({ anchor: current.from, head: current.to });
    expect(run(closeFind)).toBe(false);
  });

  test('Ctrl+F opens the bar with the selected text as the query', () => {
    setDocument(editor, doc(action('the <a>cat<b> and the cat'), p()));
    expect(pressKey(editor, 'Mod-f')).toBe(true);
    expect(find()).toMatchObject({ open: true, replacing: false, query: { text: 'cat' }, total: 2 });
    pressKey(editor, 'Mod-h');
    expect(find()).toMatchObject({ replacing: true, focusField: 'replace' });
  });
});

describe('keeping up with edits', () => {
  test('edits while the bar is open search only what changed, and agree with a fresh search', () => {
    search(doc(sceneHeading('INT. CAT HOUSE'), action('<a>The cat'), ul(li(p('cat list'))), dialogue('Cat!'), p()), 'cat');
    const untouched = find().blocks[0]!;
    typeText(editor, 'cat ');
    expectUpToDate();
    expect(find().blocks[0]).toBe(untouched);
    pressKey(editor, 'Enter');
    typeText(editor, 'a cat and a cat');
    expectUpToDate();
    editor.commands.setTextSelection({ from: 3, to: 10 });
    editor.commands.deleteSelection();
    expectUpToDate();
    run(replaceAll('dog'));
    expectUpToDate();
    editor.commands.undo();
    expectUpToDate();
    editor.commands.setContent(storedDoc(doc(action('cat'), action('cat cat'), p())) as never);
    expectUpToDate();
    expect(find().total).toBe(3);
  });

  test('while the bar is closed a transaction leaves the find state as it is', () => {
    search(doc(action('<a>cat'), p()), 'cat');
    run(closeFind);
    editor.commands.setTextSelection(4);
    const closed = find();
    typeText(editor, 'cat');
    expect(find()).toBe(closed);
    run(openFind());
    expect(find().total).toBe(2);
  });
});
