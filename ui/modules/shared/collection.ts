// Reading collections and records as loaded from files, and the pure update and delete by id.
import type { ProjectRecord } from '../../state/types';

export type CollectionKey =
  | 'characters'
  | 'locations'
  | 'props'
  | 'moodboard'
  | 'checklists'
  | 'budget'
  | 'timeline'
  | 'documents';

// One shared empty list, so a selector on a missing collection returns the same value every time.
const emptyCollection: readonly ProjectRecord[] = Object.freeze([]);

// A collection a file lacks, or stored as something other than a list, reads as empty.
export function collectionOf(data: unknown, key: CollectionKey): readonly ProjectRecord[] {
  const value = typeof data === 'object' && data !== null ? (data as Record<string, unknown>)[key] : undefined;
  return Array.isArray(value) ? (value as ProjectRecord[]) : emptyCollection;
}

export function isRecord(value: unknown): value is ProjectRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// A field of the wrong type shows as empty text; the stored value stays until the user edits it.
export function textOf(record: unknown, field: string): string {
  const value = isRecord(record) ? record[field] : undefined;
  return typeof value === 'string' ? value : '';
}

function indexOfId(collection: readonly unknown[], id: unknown): number {
  return collection.findIndex((record) => isRecord(record) && record.id === id);
}

export function findById(collection: readonly unknown[], id: unknown): ProjectRecord | undefined {
  const index = indexOfId(collection, id);
  return index < 0 ? undefined : (collection[index] as ProjectRecord);
}

// Returns the very same list when no record has the id, so callers can skip the write.
export function updateById<T extends readonly unknown[]>(collection: T, id: unknown, changes: Record<string, unknown>): T {
  const index = indexOfId(collection, id);
  if (index < 0) return collection;
  const next = collection.slice();
  next[index] = { ...(collection[index] as ProjectRecord), ...changes };
  return next as unknown as T;
}

export function deleteById<T extends readonly unknown[]>(collection: T, id: unknown): T {
  const index = indexOfId(collection, id);
  if (index < 0) return collection;
  const next = collection.slice();
  next.splice(index, 1);
  return next as unknown as T;
}

// Duplicate or missing ids from a file still give every row its own key.
export function rowKeys(collection: readonly unknown[]): string[] {
  const seen = new Set<string>();
  return collection.map((record, index) => {
    const id = isRecord(record) && typeof record.id === 'string' ? record.id : `#${index}`;
    const key = seen.has(id) ? `${id}#${index}` : id;
    seen.add(key);
    return key;
  });
}

export interface KeyedRows {
  collection: readonly unknown[];
  keys: string[];
}

function sameIds(before: readonly unknown[], after: readonly unknown[]): boolean {
  if (before.length !== after.length) return false;
  for (let i = 0; i < after.length; i++) {
    const a = before[i];
    const b = after[i];
    if (a !== b && !(isRecord(a) && isRecord(b) && a.id === b.id)) return false;
  }
  return true;
}

// The earlier keys while every position keeps its record or its id, so an edit does not work out all keys again.
export function rowKeysSince(previous: KeyedRows | null, collection: readonly unknown[]): KeyedRows {
  if (previous !== null && sameIds(previous.collection, collection)) return { collection, keys: previous.keys };
  return { collection, keys: rowKeys(collection) };
}
