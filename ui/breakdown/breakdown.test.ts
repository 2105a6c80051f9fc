import { describe, expect, test } from 'vitest';
import type { Scene, SceneModel } from '../host/sceneModel';
import { dayNight, filterScenes, noFilter, sortRows, type Filter, type Row, type SortColumn } from './breakdown';
import { linksOf, sceneCosts } from './budgetLinks';

function scene(block: number, fields: Partial<Scene> = {}): Scene {
  return { block, number: String(block), heading: '', place: '', location: '', time: '', page: 1, eighths: 1, cast: [],
    characters: [], props: [], locations: [], ...fields };
}

// Maya speaks in 1 and 3 and is only mentioned in 4; the key is in 1 and 4; the kitchen is 1's heading and mentioned in 2.
const scenes: Scene[] = [
  scene(0, { number: '1', cast: [{ name: 'MAYA', id: 'maya', cues: 2, words: 9 }], props: ['key'], locationId: 'kitchen' }),
  scene(5, { number: '2', locations: ['kitchen'], cast: [{ name: 'STRANGER', cues: 1, words: 3 }] }),
  scene(9, { number: '3', cast: [{ name: 'MAYA', id: 'maya', cues: 1, words: 1 }] }),
  scene(14, { number: '4', characters: ['maya'], props: ['key', 'lamp'] }),
];
const model: SceneModel = { pages: 3, scenes };

describe('day or night from the time of day', () => {
  test.each([
    ['DAY', 'D'], ['morning', 'D'], ['Late Afternoon', 'D'], ['DAWN', 'D'],
    ['NIGHT', 'N'], ['EVENING', 'N'], ['dusk', 'N'], ['  NIGHT ', 'N'],
    ['LATE NIGHT', 'N'], ['DAY 2', 'D'], ['day/night', 'N'], ['SUNSET', 'N'],
    ['CONTINUOUS', 'CONTINUOUS'], [' LATER ', 'LATER'], ['', ''], ['HOLIDAY', 'HOLIDAY'], ['MOMENTS LATER', 'MOMENTS LATER'],
  ])('%j -> %j', (time, expected) => expect(dayNight(time)).toBe(expected));
});

describe('filtering: every chosen record appears in the scene', () => {
  const cases: [string, Partial<Filter>, string[]][] = [
    ['no filter', {}, ['1', '2', '3', '4']],
    ['a character speaking or mentioned', { characters: ['maya'] }, ['1', '3', '4']],
    ['a character and a prop', { characters: ['maya'], props: ['key'] }, ['1', '4']],
    ['two props', { props: ['key', 'lamp'] }, ['4']],
    ['a location by heading or mention', { locations: ['kitchen'] }, ['1', '2']],
    ['a record in no scene', { props: ['ghost'] }, []],
  ];
  test.each(cases)('%s', (_name, filter, numbers) => {
    expect(filterScenes(scenes, { ...noFilter, ...filter }).map((s) => s.number)).toEqual(numbers);
  });
});

describe('sorting by a column', () => {
  const row = (number: string, fields: Partial<Scene>, cast = '', cost: number | null = null): Row =>
    ({ scene: scene(Number.parseInt(number, 10), { number, ...fields }), cast, props: '', locations: '', cost });
  const rows: Row[] = [
    row('10', { heading: 'EXT. ROAD - NIGHT', place: 'EXT', time: 'NIGHT', eighths: 3 }, 'MAYA', 50),
    row('2', { heading: 'INT. KITCHEN - DAY', place: 'INT', time: 'DAY', eighths: 11 }, '', null),
    row('10A', { heading: 'int. hall - later', place: 'INT', time: 'LATER', eighths: 3 }, 'ANA, MAYA', 20),
    row('1', { heading: 'EXT. ROAD - MORNING', place: 'EXT', time: 'MORNING', eighths: 8 }, 'BEN', null),
  ];
  const cases: [SortColumn, boolean, string[]][] = [
    ['number', false, ['1', '2', '10', '10A']],
    ['number', true, ['10A', '10', '2', '1']],
    ['heading', false, ['1', '10', '10A', '2']],
    // Equal keys keep the script's order, in both directions.
    ['place', false, ['10', '1', '2', '10A']],
    ['eighths', false, ['10', '10A', '1', '2']],
    ['eighths', true, ['2', '1', '10', '10A']],
    ['dayNight', false, ['2', '1', '10A', '10']],
    // Empty cells last, whichever way.
    ['cast', false, ['10A', '1', '10', '2']],
    ['cast', true, ['10', '1', '10A', '2']],
    ['cost', true, ['10', '10A', '2', '1']],
  ];
  test.each(cases)('%s, descending %s', (column, descending, numbers) => {
    expect(sortRows(rows, { column, descending }).map((r) => r.scene.number)).toEqual(numbers);
  });
});

describe('budget links', () => {
  test('unreadable links are skipped, readable ones kept', () => {
    expect(linksOf({ links: [{ kind: 'scene', number: '4' }, { kind: 'prop', id: 'key' }, { kind: 'scene' }, { kind: 'crew', id: 'x' }, null, 'key'] }))
      .toEqual([{ kind: 'scene', number: '4' }, { kind: 'prop', id: 'key' }]);
    expect(linksOf({ id: 'old line' })).toEqual([]);
  });

  const cases: [string, unknown[], Record<number, number>][] = [
    ['a line without links costs no scene', [{ estimated: 100 }], {}],
    ['a line naming one scene', [{ estimated: 100, links: [{ kind: 'scene', number: '2' }] }], { 5: 100 }],
    ['a line naming two scenes is shared between them', [{ estimated: 100, links: [{ kind: 'scene', number: '1' }, { kind: 'scene', number: '3' }] }], { 0: 50, 9: 50 }],
    ['a prop line spreads over the prop\'s scenes', [{ estimated: '90', links: [{ kind: 'prop', id: 'key' }] }], { 0: 45, 14: 45 }],
    ['a character line covers speaking and mentioned scenes', [{ estimated: 30, links: [{ kind: 'character', id: 'maya' }] }], { 0: 10, 9: 10, 14: 10 }],
    ['a scene named and reached through a record counts once', [{ estimated: 60, links: [{ kind: 'scene', number: '1' }, { kind: 'location', id: 'kitchen' }] }], { 0: 30, 5: 30 }],
    ['lines add up per scene', [
      { estimated: 10, links: [{ kind: 'scene', number: '4' }] },
      { estimated: 40, links: [{ kind: 'prop', id: 'lamp' }] },
    ], { 14: 50 }],
    ['a link to a scene or record that is gone costs nothing', [{ estimated: 70, links: [{ kind: 'scene', number: '99' }, { kind: 'prop', id: 'ghost' }] }], {}],
  ];
  test.each(cases)('%s', (_name, budget, expected) => {
    expect(Object.fromEntries(sceneCosts(model, budget))).toEqual(expected);
  });
});
