// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { getHTMLFromFragment, getSchema } from '@tiptap/core';
import { Fragment, Node as PMNode, Slice } from '@tiptap/pm/model';
import { scriptExtensions, scriptSchema } from '../extensions';
import { action, bold, br, character, dialogue, doc, italic, link, mention, p, strike, ul, li, underline } from '../testing/builder';
import { elementText } from './elementText';
import { loadScript } from './loadDocument';
import { storedJsonText, toScriptDocument, toStoredJson, type StoredMark, type StoredNode } from './storedJson';
import { sameContent } from './sync';

const load = (content: unknown) => toStoredJson(loadScript(scriptSchema, content));
const text = (value: string, marks?: StoredMark[]): StoredNode => (marks ? { type: 'text', text: value, marks } : { type: 'text', text: value });

afterEach(() => vi.restoreAllMocks());

describe('stored JSON form', () => {
  test('a document of every kind of node loads and is stored unchanged, key order included', () => {
    const stored = {
      type: 'doc',
      content: [
        { type: 'sceneHeading', content: [text('INT. KITCHEN - DAY')] },
        { type: 'action' },
        { type: 'dialogue', content: [
          text('Hi '),
          { type: 'mention', attrs: { id: 'JOHN', label: 'JOHN', mentionSuggestionChar: '@' } },
          { type: 'hardBreak' },
          { type: 'text', marks: [{ type: 'link', attrs: { href: 'https://example.com', target: '_blank', rel: 'noopener noreferrer nofollow', class: null, title: null } }, { type: 'bold' }], text: 'site' },
        ] },
        { type: 'heading', attrs: { level: 2 }, content: [text('Notes')] },
        { type: 'orderedList', attrs: { start: 3, type: null }, content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [text('one')] }] }] },
        { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph' }] }] },
        { type: 'blockquote', content: [{ type: 'character', content: [text('ANNA')] }] },
        { type: 'codeBlock', attrs: { language: null }, content: [text('a\nb')] },
        { type: 'horizontalRule' },
        { type: 'paragraph' },
      ],
    };
    expect(JSON.stringify(load(stored))).toBe(JSON.stringify(stored));
  });

  test('the optional attributes load and are stored when set, and left out when not', () => {
    const stored = {
      type: 'doc',
      content: [
        { type: 'sceneHeading', attrs: { sceneNumber: '12A' }, content: [text('INT. BARN - NIGHT')] },
        { type: 'paragraph', attrs: { synopsis: true }, content: [text('They meet.')] },
        { type: 'character', content: [text('ANNA')] },
        { type: 'dialogue', attrs: { lyrics: true }, content: [text('La la')] },
        { type: 'character', attrs: { dual: true }, content: [text('BEN')] },
        { type: 'dialogue', content: [text('Hush.')] },
        { type: 'horizontalRule', attrs: { pageBreak: true } },
        { type: 'action', attrs: { centered: true, lyrics: true }, content: [text('THE END')] },
        { type: 'action', attrs: { centered: false }, content: [text('[[a note]]')] },
      ],
    };
    const loaded = load(stored);
    expect(loaded.content![8]).toEqual({ type: 'action', content: [text('[[a note]]')] });
    expect(JSON.stringify(loaded.content!.slice(0, 8))).toBe(JSON.stringify(stored.content.slice(0, 8)));
    // The attributes travel in the markup too (copy and paste).
    const html = getHTMLFromFragment(loadScript(scriptSchema, stored).content, scriptSchema);
    expect(html).toContain('<div data-scene-number="12A" class="scene-heading" dir="auto">');
    expect(JSON.stringify(toStoredJson(loadScript(scriptSchema, html)).content!.slice(0, 8))).toBe(JSON.stringify(stored.content.slice(0, 8)));
  });

  test('the text form built from cached blocks is the stored form stringified, before and after an edit, and for an empty document', () => {
    const before = loadScript(scriptSchema, { type: 'doc', content: [{ type: 'action', content: [text('one')] }, { type: 'dialogue', content: [text('two', [{ type: 'bold' }])] }] });
    expect(storedJsonText(before)).toBe(JSON.stringify(toStoredJson(before)));
    const after = before.replace(1, 4, new Slice(Fragment.from(scriptSchema.text('ONE')), 0, 0));
    expect(after.child(1)).toBe(before.child(1));
    expect(storedJsonText(after)).toBe(JSON.stringify(toStoredJson(after)));
    expect(JSON.parse(storedJsonText(after)).content[0].content[0].text).toBe('ONE');
    const empty = scriptSchema.topNodeType.create();
    expect(storedJsonText(empty)).toBe(JSON.stringify(toStoredJson(empty)));
  });

  // Each edit is applied to the document before it and reported; the report must equal a conversion from scratch.
  const block = (type: string, words: string) => scriptSchema.nodes[type]!.create(null, scriptSchema.text(words));
  test.each<[string, (doc: PMNode) => PMNode]>([
    ['a letter typed in a middle block', (doc) => doc.replace(doc.child(0).nodeSize + 2, doc.child(0).nodeSize + 2, new Slice(Fragment.from(scriptSchema.text('x')), 0, 0))],
    ['a block inserted in the middle', (doc) => doc.replace(doc.child(0).nodeSize, doc.child(0).nodeSize, new Slice(Fragment.from(block('action', 'new')), 0, 0))],
    ['the first block removed', (doc) => doc.replace(0, doc.child(0).nodeSize, Slice.empty)],
    ['the last block removed', (doc) => doc.replace(doc.content.size - doc.lastChild!.nodeSize, doc.content.size, Slice.empty)],
    ['a block made another type', (doc) => doc.copy(doc.content.replaceChild(1, scriptSchema.nodes.character!.create(null, doc.child(1).content)))],
    ['the first and the last block changed at once', (doc) => doc.copy(doc.content.replaceChild(0, block('action', 'A')).replaceChild(doc.childCount - 1, block('action', 'Z')))],
    ['every block replaced', (doc) => doc.copy(Fragment.from([block('transition', 'CUT TO:')]))],
    ['the same block text typed again (equal, not the same nodes)', (doc) => PMNode.fromJSON(scriptSchema, doc.toJSON())],
  ])('the reported form after %s equals a conversion from scratch and shares the untouched blocks', (_name, edit) => {
    const before = loadScript(scriptSchema, {
      type: 'doc',
      content: ['one', 'two', 'three', 'four'].map((words, i) => ({ type: i % 2 ? 'dialogue' : 'action', content: [text(words)] })),
    });
    const reported = toScriptDocument(before);
    const after = edit(before);
    const stored = toScriptDocument(after);
    expect(JSON.stringify(stored)).toBe(JSON.stringify(toStoredJson(PMNode.fromJSON(scriptSchema, after.toJSON()))));
    expect(Object.isFrozen(stored) && stored.content!.every((entry) => Object.isFrozen(entry))).toBe(true);
    const kept = before.content.content;
    after.forEach((child, _offset, index) => {
      if (kept.includes(child)) expect(stored.content![index]).toBe(reported.content![kept.indexOf(child)]);
    });
    // A reader changing the list it was given changes no later report; the older document reads as before.
    (stored.content as StoredNode[]).reverse();
    expect(JSON.stringify(toScriptDocument(before))).toBe(JSON.stringify(reported));
    expect(JSON.stringify(toScriptDocument(edit(after)))).toBe(JSON.stringify(toStoredJson(PMNode.fromJSON(scriptSchema, edit(after).toJSON()))));
  });

  test('marks are stored in the order link, bold, code, italic, strike, underline, whatever order they were made in', () => {
    const built = doc(dialogue(underline(strike(italic(bold(link('https://a.b')('words')))))));
    expect(toStoredJson(built).content![0]!.content![0]!.marks!.map((mark) => mark.type))
      .toEqual(['link', 'bold', 'italic', 'strike', 'underline']);
    const shuffled = { type: 'doc', content: [{ type: 'action', content: [text('x', [{ type: 'underline' }, { type: 'bold' }])] }] };
    expect(load(shuffled).content![0]!.content![0]!.marks).toEqual([{ type: 'bold' }, { type: 'underline' }]);
  });

  test('attributes are written out in full, nulls included, in their declared order', () => {
    const stored = load({
      type: 'doc',
      content: [
        { type: 'heading', content: [text('H')] },
        { type: 'orderedList', content: [{ type: 'listItem', content: [{ type: 'paragraph' }] }] },
        { type: 'codeBlock' },
        { type: 'paragraph', content: [{ type: 'mention' }, text('l', [{ type: 'link', attrs: { href: 'https://x.y' } }])] },
      ],
    });
    const [heading, list, codeBlock, paragraph] = stored.content!;
    expect(JSON.stringify(heading!.attrs)).toBe('{"level":1}');
    expect(JSON.stringify(list!.attrs)).toBe('{"start":1,"type":null}');
    expect(JSON.stringify(codeBlock!.attrs)).toBe('{"language":null}');
    expect(JSON.stringify(paragraph!.content![0]!.attrs)).toBe('{"id":null,"label":null,"mentionSuggestionChar":"@"}');
    expect(JSON.stringify(paragraph!.content![1]!.marks![0]!.attrs))
      .toBe('{"href":"https://x.y","target":"_blank","rel":"noopener noreferrer nofollow","class":null,"title":null}');
  });

  test('types without attributes carry no "attrs", empty blocks no "content", plain runs no "marks"', () => {
    expect(load({ type: 'doc', content: [{ type: 'action', attrs: { level: 2, color: 'red' } }, { type: 'paragraph', content: [] }] }))
      .toEqual({ type: 'doc', content: [{ type: 'action' }, { type: 'paragraph' }] });
  });

  test('neighbouring runs with the same marks are stored as one run', () => {
    const stored = load({
      type: 'doc',
      content: [{ type: 'dialogue', content: [text('Ano', [{ type: 'bold' }]), text('ther', [{ type: 'bold' }]), text(' day')] }],
    });
    expect(stored.content![0]!.content).toEqual([text('Another', [{ type: 'bold' }]), text(' day')]);
  });

  test('the stored form is frozen, so a reader cannot change the document the editor reported', () => {
    const stored = load({ type: 'doc', content: [{ type: 'action', content: [text('x')] }] });
    expect(Object.isFrozen(stored) && Object.isFrozen(stored.content) && Object.isFrozen(stored.content![0])).toBe(true);
  });
});

describe('loading', () => {
  const sample = [
    ['sceneHeading', 'INT. KITCHEN - DAY'],
    ['action', 'Sunlight streams through the window. JOHN (30s) pours a cup of coffee. He looks exhausted.'],
    ['character', 'JOHN'],
    ['parenthetical', '(sighs)'],
    ['dialogue', 'Another long day.'],
  ].map(([type, words]) => ({ type, content: [text(words!)] }));

  test.each([null, undefined, ''])('%j loads the five sample elements', (content) => {
    expect(load(content)).toEqual({ type: 'doc', content: sample });
  });

  test.each<[string, string, StoredNode[]]>([
    ['a div of exactly the class is the element', '<div class="character">JOHN</div>', [{ type: 'character', content: [text('JOHN')] }]],
    ['a div with a further class is a paragraph', '<div class="character extra">JOHN</div>', [{ type: 'paragraph', content: [text('JOHN')] }]],
    ['white space between elements is ignored', '\n  <div class="action">A</div>\n  <div class="dialogue">B</div>\n',
      [{ type: 'action', content: [text('A')] }, { type: 'dialogue', content: [text('B')] }]],
    ['text inside an element is kept as written', '<div class="action">  two  spaces </div>', [{ type: 'action', content: [text('  two  spaces ')] }]],
    ['a mention span', '<div class="dialogue"><span data-type="mention" data-id="JOHN" data-label="JOHN">@JOHN</span> hi</div>',
      [{ type: 'dialogue', content: [{ type: 'mention', attrs: { id: 'JOHN', label: 'JOHN', mentionSuggestionChar: '@' } }, text(' hi')] }]],
    ['general markup', '<p>a<br>b</p><ul><li><p>c</p></li></ul><hr>',
      [{ type: 'paragraph', content: [text('a'), { type: 'hardBreak' }, text('b')] },
        { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [text('c')] }] }] },
        { type: 'horizontalRule' }]],
  ])('markup: %s', (_name, markup, content) => {
    expect(load(markup)).toEqual({ type: 'doc', content });
  });

  test.each<[string, unknown]>([
    ['a type the schema lacks', { type: 'doc', content: [{ type: 'scene' }] }],
    ['a list without its items', { type: 'doc', content: [{ type: 'bulletList' }] }],
    ['an empty text run', { type: 'doc', content: [{ type: 'action', content: [text('')] }] }],
    ['a root that is not a document', { type: 'paragraph' }],
    ['something that is not a document at all', 42],
  ])('%s: a console warning and an empty document', (_name, content) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(load(content)).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
    expect(warn).toHaveBeenCalledOnce();
  });
});

describe('elementText', () => {
  test.each<[string, StoredNode, string]>([
    ['an empty element', toStoredJson(action()), ''],
    ['bold words inside a dialogue are the plain words', toStoredJson(dialogue('Another ', bold('long'), ' day.')), 'Another long day.'],
    ['a mention gives its name, a line break a line break', toStoredJson(character('Hi ', mention('JOHN'), br(), 'there')), 'Hi JOHN\nthere'],
    ['a mention stored without a label gives its id', { type: 'action', content: [{ type: 'mention', attrs: { id: 'ANNA', label: null } }] }, 'ANNA'],
    ['a list has no text of its own', toStoredJson(ul(li(p('item')))), ''],
  ])('%s', (_name, block, expected) => {
    expect(elementText(block)).toBe(expected);
  });
});

describe('the same content in another schema', () => {
  // The editor builds its own schema from the same extensions: its nodes are never `eq` to these.
  const editorSchema = getSchema(scriptExtensions());
  const script = (blocks: unknown[]) => ({ type: 'doc', content: blocks });
  const block = (type: string, value: string, attrs?: Record<string, unknown>, marks?: StoredMark[]) =>
    ({ type, ...(attrs ? { attrs } : {}), content: [text(value, marks)] });
  const base = [block('action', 'He waits.'), block('character', 'ANNA'), block('dialogue', 'Late again.')];

  test.each([
    ['the same blocks', base, true],
    ['one letter else', [base[0], base[1], block('dialogue', 'Late again!')], false],
    ['another element type', [block('dialogue', 'He waits.'), base[1], base[2]], false],
    ['an attribute set', [block('action', 'He waits.', { centered: true }), base[1], base[2]], false],
    ['a mark added', [base[0], base[1], block('dialogue', 'Late again.', undefined, [{ type: 'bold' }])], false],
    ['a block more', [...base, { type: 'paragraph' }], false],
  ])('%s', (_, blocks, same) => {
    const stored = loadScript(scriptSchema, script(base));
    const other = loadScript(editorSchema, script(blocks));
    expect(stored.eq(other)).toBe(false);
    expect(sameContent(stored, other)).toBe(same);
  });
});
