// @vitest-environment jsdom
import type { Node as PMNode } from '@tiptap/pm/model';
import { describe, expect, test } from 'vitest';
import { scriptSchema } from '../extensions';
import { action, bold, br, dialogue, doc, li, mention, p, sceneHeading, ul } from '../testing/builder';
import { blockLimit, splitLongBlocks, splitNotice } from './splitLongBlocks';

// The text of a block with its inline leaves as the splitter sees them.
const textOf = (node: PMNode) =>
  node.content.textBetween(0, node.content.size, undefined, (leaf) => (leaf.type.name === 'hardBreak' ? '\n' : '@'));

describe('splitting very long blocks', () => {
  // Limit 20: each case gives the block's text and the pieces it must become.
  test.each([
    ['at the last line break in reach, the break becoming the boundary', 'one two\nthree four five\nsix seven', ['one two', 'three four five', 'six seven']],
    ['after the last sentence end in the second half', 'We wait. He runs. She stops here and there', ['We wait. He runs. ', 'She stops here and ', 'there']],
    ['after the last space when no sentence ends', 'aaaa bbbb cccc dddd eeee ffff', ['aaaa bbbb cccc dddd ', 'eeee ffff']],
    ['anywhere in a run without spaces, never inside a surrogate pair', '東京'.repeat(9) + '東😀京', ['東京'.repeat(9) + '東', '😀京']],
  ])('%s', (_, text, pieces) => {
    const { doc: result, split } = splitLongBlocks(doc(action(text)), 20);
    const blocks: string[] = [];
    result.forEach((block) => blocks.push(textOf(block)));
    expect(blocks).toEqual(pieces);
    expect(blocks.every((piece) => piece.length <= 20)).toBe(true);
    expect(split).toEqual({ count: 1, longest: text.length, pieces: pieces.length });
  });

  test('keeps every character in order, with marks, inline nodes, the type and attributes', () => {
    const inline = action('The door opens slowly. ', bold('Nobody'), ' comes in. ', mention('ANNA'), ' waits', br(), 'and waits.');
    const long = Object.assign(scriptSchema.nodes.action!.create({ centered: true }, inline.content), { tag: {} });
    const { doc: result } = splitLongBlocks(doc(sceneHeading('INT. HALL - NIGHT'), long, dialogue('Hi.')), 20);
    const blocks: PMNode[] = [];
    result.forEach((block) => blocks.push(block));
    expect(blocks[0]!.textContent).toBe('INT. HALL - NIGHT');
    expect(blocks.at(-1)!.textContent).toBe('Hi.');
    const pieces = blocks.slice(1, -1);
    expect(pieces.every((piece) => piece.type.name === 'action' && piece.attrs.centered === true)).toBe(true);
    expect(pieces.map(textOf).join('|')).toBe('The door opens |slowly. Nobody |comes in. @ waits|and waits.');
    // The bold word and the mention are still there, as they were.
    const marked: string[] = [];
    result.descendants((node) => {
      if (node.isText && node.marks.some((mark) => mark.type.name === 'bold')) marked.push(node.text!);
      if (node.type.name === 'mention') marked.push(`@${node.attrs.label}`);
    });
    expect(marked).toEqual(['Nobody', '@ANNA']);
    result.check();
  });

  test('leaves a document with no long block as it is, and splits blocks nested in lists', () => {
    const short = doc(action('x'.repeat(20)), p('fine'));
    expect(splitLongBlocks(short, 20)).toEqual({ doc: short, split: null });

    const { doc: result, split } = splitLongBlocks(doc(ul(li(p('aaaa bbbb cccc dddd eeee ffff')))), 20);
    expect(result.firstChild!.firstChild!.childCount).toBe(2);
    expect(split!.pieces).toBe(2);
    result.check();
  });

  test('tells the writer what was split, in plain words', () => {
    expect(splitNotice({ count: 1, longest: 5_242_880, pieces: 525 })).toBe(
      'This script had a paragraph of 5,242,880 characters; it was split into 525 paragraphs so that the editor stays ' +
        'responsive. No text was removed.',
    );
    expect(splitNotice({ count: 2, longest: 30_000, pieces: 5 })).toContain(
      `2 paragraphs of more than ${blockLimit.toLocaleString('en-US')} characters (the longest 30,000)`,
    );
  });
});
