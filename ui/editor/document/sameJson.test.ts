import { describe, expect, test } from 'vitest';
import { sameJson } from './sameJson';

describe('two JSON values compared as their text would be', () => {
  test.each<[string, unknown, unknown]>([
    ['equal blocks', { type: 'action', content: [{ type: 'text', text: 'Rain.' }] }, { type: 'action', content: [{ type: 'text', text: 'Rain.' }] }],
    ['another text', { type: 'action', content: [{ type: 'text', text: 'Rain.' }] }, { type: 'action', content: [{ type: 'text', text: 'Rain!' }] }],
    ['keys in another order', { type: 'action', attrs: { a: 1 } }, { attrs: { a: 1 }, type: 'action' }],
    ['a key whose value is undefined', { type: 'action', attrs: undefined }, { type: 'action' }],
    ['a key more', { type: 'action', attrs: {} }, { type: 'action' }],
    ['an empty object and an empty array', {}, []],
    ['undefined in an array and null', [undefined, 1], [null, 1]],
    ['arrays of other lengths', [1, 2], [1, 2, 3]],
    ['a number and its text', { level: 1 }, { level: '1' }],
    ['true and 1', [true], [1]],
    ['null and an empty object', null, {}],
    ['null and undefined at the top', null, undefined],
    ['nested marks in another order', { marks: [{ type: 'bold' }, { type: 'italic' }] }, { marks: [{ type: 'italic' }, { type: 'bold' }] }],
    ['0 and -0', [0], [-0]],
  ])('%s', (_name, a, b) => {
    expect(sameJson(a, b)).toBe(JSON.stringify(a) === JSON.stringify(b));
  });
});
