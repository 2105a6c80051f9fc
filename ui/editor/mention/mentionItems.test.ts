// @vitest-environment jsdom
import { describe, expect, test } from 'vitest';
import { projectStore } from '../../state/appStore';
import { mentionItems, mentionItemsIn, type MentionItem } from './mentionItems';

const named = (...names: unknown[]) => names.map((name, index) => ({ id: String(index + 1), name }));
const labels = (items: MentionItem[]) => items.map(({ label, type }) => `${label} (${type})`);

describe('mentionItems', () => {
  const project = {
    characters: named('John', 'Anna', 'Johanna'),
    props: named('Joint'),
    locations: named("St. John's Church"),
  };

  test.each<[string, Record<string, unknown>, string, string[]]>([
    ['characters, then props, then locations, each in stored order; anywhere in the name', project, 'jo',
      ['John (Character)', 'Johanna (Character)', 'Joint (Prop)', "St. John's Church (Location)"]],
    ['letter case does not matter', project, 'JOH', ['John (Character)', 'Johanna (Character)', "St. John's Church (Location)"]],
    ['the empty query keeps everything, an empty name too', { characters: named('', 'Ed') }, '', [' (Character)', 'Ed (Character)']],
    ['at most 10, taken in order', { characters: named(...'abcdefghijkl'.split('').map((c) => `${c}a`)), props: named('Saw') }, 'a',
      'abcdefghij'.split('').map((c) => `${c}a (Character)`)],
    ['absent or broken lists count as empty', { characters: undefined, props: 'Saw', locations: named('Attic') }, '', ['Attic (Location)']],
    ['names that are not text are compared as text', { characters: [{ id: '1', name: 42 }, { id: '2' }, null] }, '4', ['42 (Character)']],
  ])('%s', (_name, data, query, expected) => {
    expect(labels(mentionItemsIn(data, query))).toEqual(expected);
  });

  test('reads the project at every query, with the record id as the item id', () => {
    projectStore.getState().updateProjectData({ characters: [{ id: '1700000000000', name: 'Mara' }], props: [], locations: [] });
    expect(mentionItems('ma')).toEqual([{ id: '1700000000000', label: 'Mara', type: 'Character' }]);
    projectStore.getState().updateProjectData({ characters: [{ id: '1700000000000', name: 'Marta' }] });
    expect(mentionItems('ma').map((item) => item.label)).toEqual(['Marta']);
  });
});
