// Collection changes against the store, always applied to the state current when they run.
import type { ProjectStore } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, deleteById, updateById, type CollectionKey } from './collection';
import { pickImagesOrReport } from './pickImages';

function write(store: ProjectStore, key: CollectionKey, next: readonly unknown[]): void {
  store.getState().updateProjectData({ [key]: next });
}

export function appendRecords(store: ProjectStore, key: CollectionKey, records: readonly ProjectRecord[]): void {
  if (records.length === 0) return;
  write(store, key, [...collectionOf(store.getState().projectData, key), ...records]);
}

// `change` returning the very list it was given means nothing changed: no write, no dirty mark.
export function changeCollection(
  store: ProjectStore,
  key: CollectionKey,
  change: (current: readonly ProjectRecord[]) => readonly unknown[],
): void {
  const current = collectionOf(store.getState().projectData, key);
  const next = change(current);
  if (next !== current) write(store, key, next);
}

// An id that is not (or no longer) in the collection changes nothing and leaves the project clean.
export function updateRecord(store: ProjectStore, key: CollectionKey, id: unknown, changes: Record<string, unknown>): void {
  changeCollection(store, key, (current) => updateById(current, id, changes));
}

export function deleteRecord(store: ProjectStore, key: CollectionKey, id: unknown): void {
  changeCollection(store, key, (current) => deleteById(current, id));
}

// Runs `work` and hands its result to `apply` only if the same project is still open when it completes.
export async function whenSameProject<T>(
  store: ProjectStore,
  work: () => Promise<T>,
  apply: (result: T) => void,
): Promise<void> {
  const generation = store.getState().projectGeneration;
  const result = await work();
  if (store.getState().projectGeneration === generation) apply(result);
}

// The chosen picture lands on the record as it is when the read completes, not as it was at the click.
export function attachPicture(
  store: ProjectStore,
  key: CollectionKey,
  id: unknown,
  pick: () => Promise<string[]> = () => pickImagesOrReport(false),
): Promise<void> {
  return whenSameProject(store, pick, (urls) => {
    const url = urls[0];
    if (url !== undefined) updateRecord(store, key, id, { photoDataUrl: url });
  });
}
