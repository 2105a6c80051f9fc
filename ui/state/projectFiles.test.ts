import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ImportedScript } from '../host/client';
import { startAutosave } from './autosave';
import { defaultProjectData } from './defaults';
import { memoryStorage } from './memoryStorage.test-helper';
import { openDroppedFile, openProject, projectFileText, projectPathFromArgs, saveProject, type ProjectFileHost } from './projectFiles';
import { addRecentProject, recentProjectsKey } from './recentProjects';
import { createProjectStore } from './store';

function setup(files: Record<string, { text: string; fromArchive: boolean }> = {}, scripts: Record<string, ImportedScript> = {}) {
  const storage = memoryStorage();
  const store = createProjectStore(storage);
  const messages: string[] = [];
  const written: Record<string, string> = {};
  const answers = { save: null as string | null, open: null as string | null, failWrite: false, confirm: true };
  const questions: string[] = [];
  const host: ProjectFileHost = {
    saveDialog: async () => answers.save,
    openDialog: async () => answers.open,
    saveProjectFile: async (path, json) => {
      if (answers.failWrite) throw new Error(`cannot write '${path}': no space left on device`);
      written[path] = json;
    },
    openProjectFile: async (path) => {
      const file = files[path];
      if (!file) throw new Error(`cannot open '${path}': no such file or directory`);
      return file;
    },
    importScript: async (path) => {
      const script = scripts[path];
      if (!script) throw new Error(`cannot read '${path}': line 3: mismatched end tag`);
      return script;
    },
    message: async (text) => void messages.push(text),
    confirm: async (text) => (questions.push(text), answers.confirm),
  };
  vi.spyOn(console, 'error').mockImplementation(() => {});
  return { storage, store, host, messages, written, answers, questions, context: { store, storage, host } };
}

afterEach(() => vi.restoreAllMocks());

describe('saveProject', () => {
  it('writes version 2 first, then every field in order, unknown ones included', () => {
    const data = { ...defaultProjectData(), version: 7, extra: { a: 1 } } as never;
    const text = projectFileText(data);
    expect(Object.keys(JSON.parse(text))).toEqual(['version', ...Object.keys(defaultProjectData()), 'extra']);
    expect(JSON.parse(text).version).toBe(2);
    expect(text).toBe(JSON.stringify(JSON.parse(text))); // compact
  });

  it('asks for a path on a manual save, keeps it, and records the project as recent', async () => {
    const t = setup();
    t.answers.save = '/films/a.reelquill';
    t.store.getState().updateMetadata({ title: '' });
    await saveProject(t.context, false);
    expect(t.store.getState().projectPath).toBe('/films/a.reelquill');
    expect(t.store.getState().isDirty).toBe(false);
    expect(JSON.parse(t.written['/films/a.reelquill']!).metadata.title).toBe('');
    expect(JSON.parse(t.storage.data[recentProjectsKey]!)[0]).toMatchObject({ path: '/films/a.reelquill', title: 'Untitled Project' });
    expect(t.messages).toEqual(['Project saved successfully!']);
  });

  it.each([
    ['autosave without a path', true, null, false],
    ['cancelled dialog', false, null, false],
  ])('%s does nothing', async (_, isAutoSave, answer) => {
    const t = setup();
    t.answers.save = answer;
    t.store.getState().updateMetadata({ title: 'x' });
    await saveProject(t.context, isAutoSave);
    expect([t.store.getState().projectPath, t.store.getState().isDirty, t.messages, t.written]).toEqual([null, true, [], {}]);
  });

  it('a failed write reports the cause and keeps the project dirty with its new path', async () => {
    const t = setup();
    t.answers.save = '/full/a.reelquill';
    t.answers.failWrite = true;
    t.store.getState().updateMetadata({ title: 'x' });
    await saveProject(t.context, false);
    expect(t.messages).toEqual(["Failed to save file: cannot write '/full/a.reelquill': no space left on device"]);
    expect(t.store.getState().isDirty).toBe(true);
    expect(t.store.getState().projectPath).toBe('/full/a.reelquill');
    expect(t.storage.data[recentProjectsKey]).toBeUndefined();
  });

  it('an autosave says nothing on success, and edits made while writing stay unsaved', async () => {
    const t = setup();
    t.store.getState().setProjectPath('/a.reelquill');
    t.store.getState().updateMetadata({ title: 'x' });
    let release!: () => void;
    t.host.saveProjectFile = () => new Promise<void>((done) => (release = done));
    const saving = saveProject(t.context, true);
    await Promise.resolve();
    await Promise.resolve();
    t.store.getState().updateMetadata({ title: 'y' });
    release();
    await saving;
    expect(t.messages).toEqual([]);
    expect(t.store.getState().isDirty).toBe(true);
  });
});

describe('openProject', () => {
  const full = JSON.stringify({ version: 2, metadata: { title: 'Night Train' }, characters: [{ id: '1' }], custom: 5 });
  const older = JSON.stringify({ title: 'ignored', content: '<p class="scene-heading">INT. ROOM</p>', metadata: { title: 'Old One' } });

  it('installs a version-2 record whole, from an archive or from plain JSON text', async () => {
    for (const fromArchive of [true, false]) {
      const t = setup({ '/p.reelquill': { text: full, fromArchive } });
      t.store.getState().updateMetadata({ title: 'unsaved' });
      await openProject(t.context, '/p.reelquill');
      const s = t.store.getState();
      expect([s.projectPath, s.isDirty, s.currentView]).toEqual(['/p.reelquill', false, 'dashboard']);
      expect(s.projectData).toEqual(JSON.parse(full));
      expect(JSON.parse(t.storage.data[recentProjectsKey]!)[0]).toMatchObject({ path: '/p.reelquill', title: 'Night Train' });
    }
  });

  it('an older file replaces only the script and takes the path', async () => {
    const t = setup({ '/old.reelquill': { text: older, fromArchive: false } });
    t.store.getState().updateMetadata({ title: 'Current' });
    await openProject(t.context, '/old.reelquill');
    const s = t.store.getState();
    expect(s.projectData.metadata.title).toBe('Current');
    expect(s.projectData.scriptContent).toBe('<p class="scene-heading">INT. ROOM</p>');
    expect(s.projectPath).toBe('/old.reelquill');
  });

  it.each([
    ['missing file', '/gone.reelquill', "Failed to open file: cannot open '/gone.reelquill': no such file or directory"],
    ['not JSON', '/bad.reelquill', /^Failed to open file: .*JSON/],
    ['JSON but not an object', '/list.reelquill', 'Failed to open file: the file does not hold a ReelQuill project'],
    ['newer version without content', '/new.reelquill', 'Failed to open file: the file is not a ReelQuill project this version can open (version 3)'],
    ['other JSON object', '/other.reelquill', 'Failed to open file: the file is not a ReelQuill project this version can open (no version)'],
  ])('%s is refused and changes nothing', async (_, path, expected) => {
    const t = setup({
      '/bad.reelquill': { text: 'PK\u0003\u0004garbage', fromArchive: false },
      '/list.reelquill': { text: '[1,2]', fromArchive: true },
      '/new.reelquill': { text: '{"version":3,"metadata":{}}', fromArchive: true },
      '/other.reelquill': { text: '{"name":"package"}', fromArchive: false },
    });
    t.store.getState().setProjectPath('/current.reelquill');
    t.store.getState().updateMetadata({ title: 'Current' });
    const before = t.store.getState();
    await openProject(t.context, path);
    expect(t.messages).toHaveLength(1);
    expect(t.messages[0]).toMatch(expected);
    const after = t.store.getState();
    expect([after.projectData, after.projectPath, after.isDirty, after.currentView]).toEqual([
      before.projectData, before.projectPath, before.isDirty, before.currentView,
    ]);
  });

  it.each([
    ['clean project, another file: opens without asking', false, '/p.reelquill', true, null, true],
    ['unsaved edits, another file, Cancel: nothing is read or replaced', true, '/p.reelquill', false, 'Open another project', false],
    ['unsaved edits, another file, OK: opens', true, '/p.reelquill', true, 'Open another project', true],
    ['unsaved edits, the same file, Cancel: the edits stay', true, '/current.reelquill', false, 'Reload the project from its file', false],
    ['unsaved edits, the same file, OK: read again', true, '/current.reelquill', true, 'Reload the project from its file', true],
  ])('%s', async (_, dirty, path, answer, action, opens) => {
    const t = setup({ [path]: { text: full, fromArchive: true } });
    const read = vi.spyOn(t.host, 'openProjectFile');
    t.store.getState().setProjectPath('/current.reelquill');
    if (dirty) t.store.getState().updateMetadata({ title: 'unsaved' });
    t.answers.confirm = answer;
    const before = t.store.getState();
    await openProject(t.context, path);
    expect(t.questions).toEqual(action ? [`You have unsaved changes. ${action} and discard them?`] : []);
    expect(read).toHaveBeenCalledTimes(opens ? 1 : 0);
    const after = t.store.getState();
    if (opens) expect([after.projectData, after.isDirty]).toEqual([JSON.parse(full), false]);
    else expect(after).toBe(before);
  });

  it('a cancelled open dialog does nothing', async () => {
    const t = setup();
    t.store.getState().updateMetadata({ title: 'unsaved' });
    await openProject(t.context);
    expect([t.messages, t.questions, t.store.getState().projectPath]).toEqual([[], [], null]);
  });
});

describe('opening a Fountain or FDX file', () => {
  const script: ImportedScript = {
    name: 'Night Train',
    document: { type: 'doc', content: [{ type: 'sceneHeading', content: [{ type: 'text', text: 'INT. CARRIAGE - NIGHT' }] }] },
    titlePage: { title: 'The Night Train', author: 'Ann', notes: 'First draft' },
  };

  it('makes a new unsaved project that saving puts in a new .reelquill file, after asking about unsaved edits', async () => {
    const t = setup({}, { '/s/Night Train.fountain': script });
    t.store.getState().setProjectPath('/current.reelquill');
    t.store.getState().updateMetadata({ title: 'unsaved' });
    await openProject(t.context, '/s/Night Train.fountain');
    expect(t.questions).toEqual(['You have unsaved changes. Open another project and discard them?']);
    const state = t.store.getState();
    expect([state.projectPath, state.isDirty, state.currentView]).toEqual([null, true, 'script']);
    expect(state.projectData.metadata).toMatchObject({ title: 'The Night Train', author: 'Ann', titleNotes: 'First draft' });
    expect(state.projectData.scriptContent).toEqual(script.document);
    expect(t.storage.data[recentProjectsKey]).toBeUndefined(); // no file of ours yet

    t.answers.save = '/s/Night Train.reelquill';
    await saveProject(t.context, false);
    expect(Object.keys(t.written)).toEqual(['/s/Night Train.reelquill']);
    expect(JSON.parse(t.written['/s/Night Train.reelquill']!).scriptContent).toEqual(script.document);
  });

  it('a file that does not read leaves the project as it was and says why', async () => {
    const t = setup();
    const before = t.store.getState();
    await openProject(t.context, '/s/broken.fdx');
    expect(t.store.getState()).toBe(before);
    expect(t.messages).toEqual(["Failed to open file: cannot read '/s/broken.fdx': line 3: mismatched end tag"]);
  });

  it.each([
    ['the first project or screenplay among the files opens', ['/x/photo.png', '/s/Night Train.fountain', '/y/a.reelquill'], 'The Night Train', []],
    ['no such file: says which files open', ['/x/photo.png'], 'Untitled Project',
      ['Only ReelQuill projects (.reelquill) and Fountain (.fountain) or FDX (.fdx) screenplays open here.']],
    ['nothing dropped: nothing happens', [], 'Untitled Project', []],
  ])('dropped files: %s', async (_, paths, title, messages) => {
    const t = setup({}, { '/s/Night Train.fountain': script });
    await openDroppedFile(t.context, paths);
    expect([t.store.getState().projectData.metadata.title, t.messages]).toEqual([title, messages]);
  });

  it('the open dialog offers projects and screenplays together and apart', async () => {
    const t = setup();
    const dialog = vi.spyOn(t.host, 'openDialog');
    await openProject(t.context);
    expect(dialog.mock.calls[0]![0].filters).toEqual([
      { name: 'Screenplays', extensions: ['reelquill', 'fountain', 'fdx'] },
      { name: 'ReelQuill Project', extensions: ['reelquill'] },
      { name: 'Fountain Screenplay', extensions: ['fountain'] },
      { name: 'FDX Screenplay', extensions: ['fdx'] },
    ]);
  });
});

describe('recent projects', () => {
  it('holds each path once, newest first, at most 10', () => {
    const storage = memoryStorage();
    for (let i = 0; i < 12; i++) addRecentProject(storage, `/p${i}.reelquill`, `P${i}`, i);
    addRecentProject(storage, '/p5.reelquill', '', 99);
    addRecentProject(storage, '', 'ignored', 100);
    const list = JSON.parse(storage.data[recentProjectsKey]!);
    expect(list.map((e: { path: string }) => e.path)).toEqual(
      ['/p5.reelquill', '/p11.reelquill', '/p10.reelquill', '/p9.reelquill', '/p8.reelquill', '/p7.reelquill', '/p6.reelquill', '/p4.reelquill', '/p3.reelquill', '/p2.reelquill'],
    );
    expect(list[0]).toEqual({ path: '/p5.reelquill', title: 'Untitled Project', lastOpened: 99 });
  });

  it('leaves a list it cannot read as it was', () => {
    const storage = memoryStorage({ [recentProjectsKey]: 'not json' });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    addRecentProject(storage, '/a.reelquill', 'A');
    expect(storage.data[recentProjectsKey]).toBe('not json');
  });
});

describe('launch arguments', () => {
  it.each([
    [['/usr/bin/reelquill'], undefined],
    [['/usr/bin/reelquill', '--automation', '/x/Film.REELQUILL', '/y/b.reelquill'], '/x/Film.REELQUILL'],
    [['/usr/bin/reelquill', '/x/a.reelquill.bak'], undefined],
    [['/usr/bin/reelquill', '--automation', '/x/Draft.Fountain'], '/x/Draft.Fountain'],
    [['/usr/bin/reelquill', '/x/notes.txt', '/x/b.FDX'], '/x/b.FDX'],
    [['/opt/film.fdx'], undefined], // the executable's own path
  ])('%j -> %s', (args, expected) => expect(projectPathFromArgs(args)).toBe(expected));
});

describe('autosave', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs only while dirty, with a path and a positive period, and restarts on every change', () => {
    const store = createProjectStore(memoryStorage({ reelquill_global_settings: '{"autoSave":1}' }));
    const save = vi.fn();
    const stop = startAutosave(store, save);
    store.getState().updateMetadata({ title: 'a' }); // dirty, but no path
    vi.advanceTimersByTime(120_000);
    expect(save).not.toHaveBeenCalled();

    store.getState().setProjectPath('/a.reelquill');
    vi.advanceTimersByTime(50_000);
    store.getState().updateMetadata({ title: 'b' }); // an edit postpones the save
    vi.advanceTimersByTime(50_000);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10_000);
    expect(save).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60_000); // a failed autosave leaves it dirty: it repeats
    expect(save).toHaveBeenCalledTimes(2);

    store.getState().setIsDirty(false);
    vi.advanceTimersByTime(600_000);
    expect(save).toHaveBeenCalledTimes(2);

    for (const autoSave of [0, undefined, -5]) {
      store.getState().setGlobalSettings({ autoSave });
      store.getState().updateMetadata({ title: String(autoSave) });
      vi.advanceTimersByTime(3_600_000);
    }
    expect(save).toHaveBeenCalledTimes(2);
    stop();
  });
});
