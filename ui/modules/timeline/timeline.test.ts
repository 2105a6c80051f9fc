import { describe, expect, it } from 'vitest';
import { moveEvent } from './timeline';

const a = { id: 'a', time: '10:00 AM' };
const b = { id: 'b', time: '08:00 AM' };
const c = { id: 'c', time: '09:00 AM' };
const events = [a, b, c];

describe('moveEvent', () => {
  it.each([
    { name: 'first one later', position: 0, step: 1, expected: [b, a, c] },
    { name: 'last one earlier', position: 2, step: -1, expected: [a, c, b] },
    { name: 'middle one earlier', position: 1, step: -1, expected: [b, a, c] },
    { name: 'middle one later', position: 1, step: 1, expected: [a, c, b] },
  ] as const)('swaps the $name with its neighbour and keeps every event object', ({ position, step, expected }) => {
    const next = moveEvent(events, position, step);
    expect(next).toEqual(expected);
    expect(next).not.toBe(events);
    next.forEach((event, i) => expect(event).toBe(expected[i])); // same records, not copies
    expect(events).toEqual([a, b, c]); // nothing changed in place
  });

  it.each([
    { name: 'first one earlier', list: events, position: 0, step: -1 },
    { name: 'last one later', list: events, position: 2, step: 1 },
    { name: 'single one earlier', list: [a], position: 0, step: -1 },
    { name: 'single one later', list: [a], position: 0, step: 1 },
    { name: 'a position past the end', list: events, position: 5, step: -1 },
    { name: 'a negative position', list: events, position: -1, step: 1 },
  ] as const)('returns the very same list for the $name', ({ list, position, step }) => {
    expect(moveEvent(list, position, step)).toBe(list);
  });
});
