import { describe, expect, it } from 'vitest';
import { defaultProjectData, defaultSettingsText, settingsStorageKey } from './defaults';
import { memoryStorage } from './memoryStorage.test-helper';
import { createProjectStore, type ProjectState, type SettingsStorage } from './store';


describe('settings start-up', () => {
  it.each([
    ['absent', undefined, JSON.parse(defaultSettingsText)],
    ['stored record, used without filling defaults', '{"fontSize":20}', { fontSize: 20 }],
    ['not JSON', '{broken', JSON.parse(defaultSettingsText)],
    ['JSON but not an object', '[1,2]', JSON.parse(defaultSettingsText)],
    ['null', 'null', JSON.parse(defaultSettingsText)],
  ])('%s', (_, stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { [settingsStorageKey]: stored });
    const store = createProjectStore(storage);
    expect(store.getState().globalSettings).toEqual(expected);
    expect(storage.data[settingsStorageKey]).toBe(stored); // nothing written at start
  });

  it('starts on home with the default project, clean and without a path', () => {
    const state = createProjectStore(memoryStorage()).getState();
    expect([state.currentView, state.projectPath, state.isDirty, state.isSettingsOpen]).toEqual(['home', null, false, false]);
    expect(Object.keys(state.projectData)).toEqual(Object.keys(defaultProjectData()));
    expect(state.projectData.metadata).toEqual({
      title: 'Untitled Project', genre: '', duration: '', language: '', currency: '₹', poster: null,
    });
  });
});

describe('actions', () => {
  type Case = {
    name: string;
    act: (s: ProjectState) => void;
    dirty: boolean; // from a clean start
    replaced: Array<keyof ProjectState['projectData'] | 'projectData'>;
  };
  const characters = [{ id: '1', name: 'Ana' }];
  const cases: Case[] = [
    { name: 'updateMetadata', act: (s) => s.updateMetadata({ title: 'Night Train' }), dirty: true, replaced: ['projectData', 'metadata'] },
    { name: 'updateProjectData', act: (s) => s.updateProjectData({ characters }), dirty: true, replaced: ['projectData', 'characters'] },
    { name: 'updateScriptContent with the same document', act: (s) => s.updateScriptContent(s.projectData.scriptContent), dirty: true, replaced: ['projectData'] },
    { name: 'setCurrentView', act: (s) => s.setCurrentView('script'), dirty: false, replaced: [] },
    { name: 'setProjectPath', act: (s) => s.setProjectPath('/a.reelquill'), dirty: false, replaced: [] },
    { name: 'setGlobalSettings', act: (s) => s.setGlobalSettings({ fontSize: 18 }), dirty: false, replaced: [] },
    { name: 'setSettingsOpen', act: (s) => s.setSettingsOpen(true), dirty: false, replaced: [] },
  ];

  it.each(cases)('$name: dirty=$dirty, replaces only $replaced', ({ act, dirty, replaced }) => {
    const store = createProjectStore(memoryStorage());
    const before = store.getState().projectData;
    act(store.getState());
    const after = store.getState().projectData;
    expect(store.getState().isDirty).toBe(dirty);
    expect(after === before).toBe(!replaced.includes('projectData'));
    for (const key of Object.keys(before) as Array<keyof typeof before>) {
      expect([key, after[key] === before[key]]).toEqual([key, !replaced.includes(key)]);
    }
  });

  it('setProjectData installs exactly the given top-level fields, keeps unknown ones, and clears dirty', () => {
    const store = createProjectStore(memoryStorage());
    store.getState().updateMetadata({ title: 'x' });
    const loaded = { ...defaultProjectData(), version: 2, extraKey: { kept: true } };
    store.getState().setProjectData(loaded);
    const data = store.getState().projectData;
    expect(data).not.toBe(loaded);
    expect(data).toEqual(loaded);
    expect(data.characters).toBe(loaded.characters);
    expect(store.getState().isDirty).toBe(false);
  });

  it('updateMetadata keeps unknown metadata fields', () => {
    const store = createProjectStore(memoryStorage());
    store.getState().setProjectData({ ...defaultProjectData(), metadata: { ...defaultProjectData().metadata, studio: 'S' } });
    store.getState().updateMetadata({ genre: 'Drama' });
    expect(store.getState().projectData.metadata).toMatchObject({ studio: 'S', genre: 'Drama', title: 'Untitled Project' });
  });

  it('setGlobalSettings writes the whole merged record and keeps the dirty flag', () => {
    const storage = memoryStorage({ [settingsStorageKey]: '{"fontSize":20,"custom":1}' });
    const store = createProjectStore(storage);
    store.getState().updateMetadata({ title: 'x' });
    store.getState().setGlobalSettings({ theme: 'dark' });
    expect(JSON.parse(storage.data[settingsStorageKey]!)).toEqual({ fontSize: 20, custom: 1, theme: 'dark' });
    expect(storage.data[settingsStorageKey]).toBe('{"fontSize":20,"custom":1,"theme":"dark"}');
    expect(store.getState().isDirty).toBe(true);
  });

  it('a full storage keeps the new settings for this run', () => {
    const storage: SettingsStorage = { getItem: () => null, setItem: () => { throw new Error('QuotaExceededError'); } };
    const store = createProjectStore(storage);
    const errors: unknown[] = [];
    const original = console.error;
    console.error = (...args: unknown[]) => void errors.push(args);
    try {
      store.getState().setGlobalSettings({ fontSize: 12 });
    } finally {
      console.error = original;
    }
    expect(store.getState().globalSettings.fontSize).toBe(12);
    expect(errors).toHaveLength(1);
  });
});

describe('project identity', () => {
  // Late results compare it to tell whether the project they started on is still the open one.
  it('changes with setProjectData only, even when the same record is installed again', () => {
    const store = createProjectStore(memoryStorage());
    const generation = () => store.getState().projectGeneration;
    const start = generation();
    store.getState().updateProjectData({ characters: [] });
    store.getState().updateMetadata({ title: 'x' });
    store.getState().updateScriptContent(null);
    store.getState().setIsDirty(false);
    store.getState().setCurrentView('home');
    expect(generation()).toBe(start);
    store.getState().setProjectData(store.getState().projectData);
    expect(generation()).not.toBe(start);
  });
});

describe('updateMetadata on metadata a file stored with the wrong type', () => {
  it.each([['text', 'abc'], ['a list', ['a', 'b']], ['null', null], ['a number', 7]])('%s is replaced by a record', (_, metadata) => {
    const store = createProjectStore(memoryStorage());
    store.getState().setProjectData({ ...defaultProjectData(), metadata: metadata as never });
    store.getState().updateMetadata({ title: 'T' });
    expect(store.getState().projectData.metadata).toEqual({ title: 'T' });
  });
});
