import { describe, expect, it } from 'vitest';
import { defaultProjectData } from '../../state/defaults';
import { memoryStorage } from '../../state/memoryStorage.test-helper';
import { createProjectStore, type ProjectStore } from '../../state/store';
import { attachPicture, deleteRecord, updateRecord } from './collectionStore';

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const picture = 'data:image/png;base64,AQ==';

function openProject() {
  const store = createProjectStore(memoryStorage());
  const characters = [
    { id: '1', name: 'Ana', photoDataUrl: null, fromNewerVersion: true },
    { id: '2', name: 'Ben', photoDataUrl: null },
  ];
  store.getState().setProjectData({ ...defaultProjectData(), characters });
  return { store, characters };
}

type Case = {
  name: string;
  meanwhile: (store: ProjectStore) => void;
  written: boolean;
  expectAna?: Record<string, unknown>;
};

describe('a picture chosen for a record lands on the collection as it is when the read completes', () => {
  const cases: Case[] = [
    { name: 'nothing happened meanwhile', meanwhile: () => {}, written: true,
      expectAna: { id: '1', name: 'Ana', photoDataUrl: picture, fromNewerVersion: true } },
    { name: 'the record was edited meanwhile: the edit survives', meanwhile: (s) => updateRecord(s, 'characters', '1', { name: 'Anna' }),
      written: true, expectAna: { id: '1', name: 'Anna', photoDataUrl: picture, fromNewerVersion: true } },
    { name: 'the user left the view', meanwhile: (s) => s.getState().setCurrentView('dashboard'), written: true,
      expectAna: { id: '1', name: 'Ana', photoDataUrl: picture, fromNewerVersion: true } },
    { name: 'the project was saved meanwhile', meanwhile: (s) => s.getState().setIsDirty(false), written: true,
      expectAna: { id: '1', name: 'Ana', photoDataUrl: picture, fromNewerVersion: true } },
    { name: 'the record was deleted meanwhile: dropped', meanwhile: (s) => deleteRecord(s, 'characters', '1'), written: false },
    { name: 'another project was opened: dropped', meanwhile: (s) =>
      s.getState().setProjectData({ ...defaultProjectData(), characters: [{ id: '1', name: 'Other', photoDataUrl: null }] }),
      written: false },
    { name: 'the same project was reopened: dropped', meanwhile: (s) => s.getState().setProjectData(s.getState().projectData),
      written: false },
  ];

  it.each(cases)('$name', async ({ meanwhile, written, expectAna }) => {
    const { store, characters } = openProject();
    const pick = deferred<string[]>();
    const done = attachPicture(store, 'characters', '1', () => pick.promise);
    meanwhile(store);
    const before = store.getState().projectData;
    const dirtyBefore = store.getState().isDirty;
    pick.resolve([picture]);
    await done;

    const after = store.getState().projectData;
    if (!written) {
      expect(after).toBe(before);
      expect(store.getState().isDirty).toBe(dirtyBefore);
      return;
    }
    expect(after.characters[0]).toEqual(expectAna);
    expect(after.characters[1]).toBe(characters[1]); // the other record is shared, not copied
    expect(store.getState().isDirty).toBe(true);
  });

  it('an empty choice (cancelled, or failed and already reported) changes nothing', async () => {
    const { store } = openProject();
    const before = store.getState().projectData;
    await attachPicture(store, 'characters', '1', async () => []);
    expect(store.getState().projectData).toBe(before);
    expect(store.getState().isDirty).toBe(false);
  });

  it('a second picture replaces the first', async () => {
    const { store } = openProject();
    await attachPicture(store, 'characters', '2', async () => ['data:image/png;base64,AA==']);
    await attachPicture(store, 'characters', '2', async () => [picture]);
    expect(store.getState().projectData.characters[1]).toEqual({ id: '2', name: 'Ben', photoDataUrl: picture });
  });
});
