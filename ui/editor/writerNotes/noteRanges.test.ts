import { describe, expect, it } from 'vitest';
import { noteRanges } from './noteRanges';

describe('noteRanges', () => {
  it.each([
    ['no notes here', []],
    ['He waits. [[Cut this?]] She runs.', [[10, 23, 'note']]],
    ['[[a]][[b]]', [[0, 5, 'note'], [5, 10, 'note']]],
    ['/* gone */ kept', [[0, 10, 'boneyard']]],
    ['/* a [[b]] c */ d [[e]]', [[0, 15, 'boneyard'], [18, 23, 'note']]],
    ['[[ unterminated note and /* old */', [[25, 34, 'boneyard']]],
    ['/* unterminated [[n]]', [[16, 21, 'note']]],
    ['a ]] b */ c', []],
  ])('%j', (text, expected) => {
    expect(noteRanges(text).map((r) => [r.from, r.to, r.kind])).toEqual(expected);
  });

  it('stays linear on a long unterminated opener', () => {
    const text = '[['.repeat(200_000) + '/* '.repeat(200_000);
    expect(noteRanges(text)).toEqual([]);
  });
});
