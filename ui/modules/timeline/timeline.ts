// The shooting schedule's events and their order, which only the user changes.
import type { ProjectRecord } from '../../state/types';

export function newTimelineEvent(id: string): ProjectRecord {
  return { id, time: '08:00 AM', title: 'New Scene / Event', location: '', notes: '' };
}

// Swaps the event with its neighbour; past either end it returns the very same list, so nothing is written.
export function moveEvent<T>(events: readonly T[], position: number, step: -1 | 1): readonly T[] {
  const target = position + step;
  if (position < 0 || position >= events.length || target < 0 || target >= events.length) return events;
  const next = events.slice();
  next[position] = events[target]!;
  next[target] = events[position]!;
  return next;
}
