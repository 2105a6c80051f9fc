import { describe, expect, it } from 'vitest';
import { collectionOf, deleteById, rowKeys, rowKeysSince, updateById } from './collection';
import { newRecordId } from './recordId';

const ana = { id: '1', name: 'Ana', role: 'Lead', addedByLaterVersion: { x: 1 } };
const ben = { id: '2', name: 'Ben', role: '' };
const cal = { id: '3', name: 'Cal' };
const list = [ana, ben, cal];

describe('update and delete by id', () => {
  it.each([
    { op: 'update middle', run: () => updateById(list, '2', { role: 'Mentor' }), changed: 1, expected: [ana, { ...ben, role: 'Mentor' }, cal] },
    { op: 'update keeps unknown fields', run: () => updateById(list, '1', { name: 'Anna' }), changed: 0, expected: [{ ...ana, name: 'Anna' }, ben, cal] },
    { op: 'update adds a missing field', run: () => updateById(list, '3', { photoDataUrl: 'data:x' }), changed: 2, expected: [ana, ben, { ...cal, photoDataUrl: 'data:x' }] },
    { op: 'delete first', run: () => deleteById(list, '1'), changed: -1, expected: [ben, cal] },
    { op: 'delete last', run: () => deleteById(list, '3'), changed: -1, expected: [ana, ben] },
  ])('$op', ({ run, changed, expected }) => {
    const before = structuredClone(list);
    const next = run();
    expect(next).toEqual(expected);
    expect(next).not.toBe(list);
    expect(list).toEqual(before); // nothing changed in place
    // every record that did not change is the very same object
    next.forEach((record, index) => {
      if (index !== changed) expect(list).toContain(record);
    });
    if (changed >= 0) expect(next[changed]).not.toBe(list[changed]);
  });

  it.each([
    ['update', () => updateById(list, 'gone', { name: 'x' })],
    ['delete', () => deleteById(list, 'gone')],
    ['update with a number id against string ids', () => updateById(list, 1, { name: 'x' })],
  ])('%s with an unknown id returns the same list', (_, run) => {
    expect(run()).toBe(list);
  });

  it('acts on one record only when a file holds a duplicate id, and skips non-records', () => {
    const dup = { id: '1', name: 'Dup' };
    const messy = [null, 7, ana, dup] as unknown[];
    expect(updateById(messy, '1', { name: 'A' })).toEqual([null, 7, { ...ana, name: 'A' }, dup]);
    expect(deleteById(messy, '1')).toEqual([null, 7, dup]);
  });
});

describe('collectionOf', () => {
  it.each([
    ['a list', { characters: list }, list],
    ['missing', {}, []],
    ['an object', { characters: { 0: ana } }, []],
    ['text', { characters: 'Ana' }, []],
    ['null', { characters: null }, []],
  ])('%s', (_, data, expected) => {
    expect(collectionOf(data, 'characters')).toEqual(expected);
  });

  // A fresh [] per read would make a subscribed view refresh forever.
  it('reads a missing collection as the same empty list every time', () => {
    expect(collectionOf({}, 'props')).toBe(collectionOf({ props: 5 }, 'locations'));
  });
});

describe('newRecordId', () => {
  it('is the time in milliseconds as a decimal integer', () => {
    const now = Date.now() + 10_000_000; // past anything issued before in this run
    expect(newRecordId([], now)).toBe(String(now));
  });

  it('stays unique for records made in the same millisecond or after the clock stepped back', () => {
    const now = Date.now() + 20_000_000;
    const ids = [newRecordId([], now), newRecordId([], now), newRecordId([], now - 5000)];
    expect(new Set(ids).size).toBe(3);
    for (const id of ids) expect(id).toMatch(/^\d{13}$/);
    expect(Number(ids[2])).toBeGreaterThan(Number(ids[1]));
  });

  it('skips ids already in the collection, such as ones from a file written ahead of this clock', () => {
    const now = Date.now() + 30_000_000;
    const taken = [{ id: String(now) }, { id: String(now + 1) }, null];
    expect(newRecordId(taken, now)).toBe(String(now + 2));
  });
});

describe('row keys', () => {
  it('gives duplicate and missing ids keys of their own', () => {
    expect(rowKeys([ana, { id: '1' }, { name: 'no id' }, 7, { id: 3 }])).toEqual(['1', '1#1', '#2', '#3', '#4']);
  });

  it('keeps the earlier keys through edits and works them out again when a position changes its id', () => {
    const first = rowKeysSince(null, list);
    const edited = rowKeysSince(first, updateById(list, '2', { name: 'Benjamin' }));
    expect(edited.keys).toBe(first.keys);
    for (const changed of [deleteById(list, '2'), [ana, cal, ben], [ana, { ...ben, id: '1' }, cal]]) {
      const next = rowKeysSince(edited, changed);
      expect(next.keys).toEqual(rowKeys(changed));
    }
  });
});
