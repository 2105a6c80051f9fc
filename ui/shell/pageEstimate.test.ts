import { describe, expect, it } from 'vitest';
import { estimatePages, scriptWordCount } from './pageEstimate';

const text = (t: string) => ({ type: 'text', text: t });
const block = (type: string, ...content: unknown[]) => (content.length ? { type, content } : { type });
const doc = (...blocks: unknown[]) => ({ type: 'doc', content: blocks });
const mention = { type: 'mention', attrs: { id: '1', label: 'Ana', mentionSuggestionChar: '@' } };
const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');

describe('script word count', () => {
  it.each([
    ['no script yet', null, 0],
    ['empty document', doc(block('paragraph')), 0],
    ['words split only by a block boundary', doc(block('action', text('one')), block('dialogue', text('two'))), 2],
    ['every text run is followed by a space, even one that splits a word', doc(block('action', text('hel'), { ...text('lo'), marks: [{ type: 'bold' }] })), 2],
    ['a mention counts as no word', doc(block('action', text('Hi '), mention, text(' there'))), 2],
    ['a hard break separates words', doc(block('action', text('up'), { type: 'hardBreak' }, text('down'))), 2],
    ['nested containers', doc(block('bulletList', block('listItem', block('paragraph', text('a b')))), block('blockquote', block('paragraph', text('c')))), 3],
    ['the white space of \\s separates words, a zero-width space does not', doc(block('action', text('a\u00a0b\u3000c\u2028d\tE\u200bF  '))), 5],
    ['older markup: tags count as nothing', '<p>Three <b>bold</b> words</p>', 3],
    ['older markup: tags glue neighbouring text', '<p>one</p><p>two</p>', 1],
    ['older markup: an unclosed tag runs to the end', 'keep these <span class="x  y" and not these', 2],
    ['older markup: a stray ">" is text', 'a > b', 3],
    ['wrongly typed content', 42, 0],
    ['wrongly typed nodes inside a document', doc(null, 'loose', block('action', text('ok')), { content: 'not a list' }), 1],
  ])('%s', (_, content, expected) => {
    expect(scriptWordCount(content)).toBe(expected);
  });

  it('handles a deeply nested document from a file without running out of stack', () => {
    let node: unknown = text('deep');
    for (let i = 0; i < 100_000; i++) node = { type: 'blockquote', content: [node] };
    expect(scriptWordCount(node)).toBe(1);
  });
});

describe('page estimate', () => {
  it.each([
    ['no words', doc(block('paragraph')), 1],
    ['250 words', doc(block('action', text(words(250)))), 1],
    ['251 words', doc(block('action', text(words(250))), block('action', text('more'))), 2],
    ['500 words', `<p>${words(500)}</p>`, 2],
    ['501 words', `<p>${words(501)}</p>`, 3],
  ])('%s -> %i pages', (_, content, pages) => {
    expect(estimatePages(content)).toBe(pages);
  });
});
