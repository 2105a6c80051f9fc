import { describe, expect, it } from 'vitest';
import type { Scene, SceneCast, SceneModel } from '../../host/sceneModel';
import { castFigures, unlistedSpeakers, unlistedText } from './scriptCast';

const scene = (cast: SceneCast[]): Scene => ({
  block: 0, number: '1', heading: '', place: '', location: '', time: '', page: 1, eighths: 8,
  cast, characters: [], props: [], locations: [],
});
const model: SceneModel = {
  pages: 2,
  scenes: [
    scene([{ name: 'MAYA', id: 'm', cues: 3, words: 40 }, { name: 'BO', cues: 1, words: 5 }]),
    scene([{ name: 'ZED', cues: 2, words: 9 }, { name: 'BO', cues: 2, words: 7 }, { name: 'MAYA', id: 'm', cues: 1, words: 2 }]),
    scene([]),
    scene([{ name: 'OLD NAME', id: 'r', cues: 4, words: 30 }]),
  ],
};

describe('unlistedSpeakers', () => {
  it.each([
    ['no records: every speaker, in the order they first speak', [], ['MAYA', 'BO', 'ZED', 'OLD NAME']],
    ['a record named in another case accounts for its cue', [{ id: 'x', name: '  bo ' }], ['MAYA', 'ZED', 'OLD NAME']],
    ['a linked record accounts for its cues, renamed or not', [{ id: 'm', name: 'Maya Lindqvist' }, { id: 'r', name: 'New Name' }], ['BO', 'ZED']],
    ['a link to a deleted record does not count', [{ id: 'other', name: 'Zed' }], ['MAYA', 'BO', 'OLD NAME']],
    ['records of other shapes are passed over', [null, 'MAYA', { name: 'maya' }], ['BO', 'ZED', 'OLD NAME']],
  ])('%s', (_, records, expected) => expect(unlistedSpeakers(model, records)).toEqual(expected));
});

describe('castFigures', () => {
  it.each([
    ['linked by id', { id: 'm', name: 'Maya' }, { scenes: 2, cues: 4, words: 42 }],
    ['by name only, in any case', { id: 'new', name: 'bo' }, { scenes: 2, cues: 3, words: 12 }],
    ['linked, though renamed since', { id: 'r', name: 'New Name' }, { scenes: 1, cues: 4, words: 30 }],
    ['never speaks', { id: 'q', name: 'Quiet' }, { scenes: 0, cues: 0, words: 0 }],
    ['an empty name matches no unnamed cue', { id: 'e', name: '' }, { scenes: 0, cues: 0, words: 0 }],
  ])('%s', (_, record, figures) => expect(castFigures(model, record)).toEqual(figures));
});

describe('unlistedText', () => {
  it.each([
    [1, '1 speaking character is not in the list'],
    [4, '4 speaking characters are not in the list'],
  ])('%i', (count, text) => expect(unlistedText(count)).toBe(text));
});
