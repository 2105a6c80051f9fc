import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError, changedOnDiskStatus, type RecoverableWork } from '../host/client';
import { startAutosave } from './autosave';
import { memoryStorage } from './memoryStorage.test-helper';
import { changedOnDiskQuestion, saveProject, type ProjectFileContext, type ProjectFileHost } from './projectFiles';
import type { Question } from './questions';
import { offerRecovery } from './recovery';
import { startRecoveryJournal } from './recoveryJournal';
import { createProjectStore } from './store';

// A host whose saves take `saveMs` of (fake) time and refuse while `changedOnDisk` unless told to overwrite.
function setup(settings = '{"autoSave":1}') {
  const store = createProjectStore(memoryStorage({ reelquill_global_settings: settings }));
  const saves: Array<{ path: string; title: string; overwrite: boolean; versions: number }> = [];
  const messages: string[] = [];
  const questions: Question[] = [];
  const t = {
    store, saves, messages, questions,
    saveMs: 0, running: 0, mostRunning: 0, changedOnDisk: false,
    answer: 'cancel', saveAs: null as string | null,
  };
  const host: ProjectFileHost = {
    saveDialog: async () => t.saveAs,
    openDialog: async () => null,
    saveProjectFile: async (path, json, options = {}) => {
      t.mostRunning = Math.max(t.mostRunning, ++t.running);
      try {
        if (t.saveMs) await new Promise((done) => setTimeout(done, t.saveMs));
        if (t.changedOnDisk && !options.overwrite && path === '/a.reelquill') {
          throw new HostError('The file has changed on disk since it was opened.', changedOnDiskStatus);
        }
        if (path === '/a.reelquill') t.changedOnDisk = false; // the host's new base is what it wrote
        saves.push({ path, title: JSON.parse(json).metadata.title, overwrite: !!options.overwrite, versions: options.versions ?? 0 });
      } finally {
        t.running--;
      }
    },
    openProjectFile: async () => ({ text: '{}', fromArchive: true }),
    importScript: async () => { throw new Error('no'); },
    message: async (text) => void messages.push(text),
    confirm: async () => true,
  };
  const context: ProjectFileContext = {
    store, storage: memoryStorage(), host,
    ask: async (question) => (questions.push(question), t.answer),
  };
  store.getState().setProjectPath('/a.reelquill');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  return { ...t, t, context, edit: (title: string) => store.getState().updateMetadata({ title }) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('autosave with a slow save', () => {
  it('runs one save at a time and merges every tick that comes meanwhile into one more save', async () => {
    const s = setup();
    s.t.saveMs = 5 * 60_000; // five autosave periods
    const stop = startAutosave(s.store, () => void saveProject(s.context, true));
    s.edit('first');
    await vi.advanceTimersByTimeAsync(60_000); // the first autosave starts
    s.edit('typed during the save');
    await vi.advanceTimersByTimeAsync(4 * 60_000); // ticks while it runs
    s.edit('newest');
    await vi.advanceTimersByTimeAsync(20 * 60_000);
    stop();
    expect(s.t.mostRunning).toBe(1);
    // The first save and one more with the newest edit; nothing after that.
    expect(s.saves.map((x) => x.title)).toEqual(['first', 'newest']);
    expect(s.store.getState().isDirty).toBe(false);
  });

  it('a manual save asked while an autosave waits makes the waiting save manual, once', async () => {
    const s = setup('{"keepVersions":4}');
    s.t.saveMs = 1_000;
    s.edit('a');
    const first = saveProject(s.context, true);
    s.edit('b');
    const waiting = [saveProject(s.context, true), saveProject(s.context, false), saveProject(s.context, true)];
    await vi.advanceTimersByTimeAsync(5_000);
    await Promise.all([first, ...waiting]);
    expect(s.saves).toEqual([
      { path: '/a.reelquill', title: 'a', overwrite: false, versions: 0 },
      { path: '/a.reelquill', title: 'b', overwrite: false, versions: 4 },
    ]);
    expect(s.messages).toEqual(['Project saved successfully!']);
  });
});

describe('a file changed on disk', () => {
  it.each([
    ['overwrite', null, [{ path: '/a.reelquill', overwrite: true }], '/a.reelquill', false],
    ['saveAs', '/b.reelquill', [{ path: '/b.reelquill', overwrite: true }], '/b.reelquill', false],
    ['saveAs', null, [], '/a.reelquill', true],
    ['cancel', null, [], '/a.reelquill', true],
  ])('a manual save asks; %s (save dialog: %s)', async (answer, saveAs, written, path, dirty) => {
    const s = setup();
    s.t.changedOnDisk = true;
    s.t.answer = answer;
    s.t.saveAs = saveAs;
    s.edit('mine');
    await saveProject(s.context, false);
    expect(s.questions.map((q) => [q.title, q.choices.map((c) => c.label)])).toEqual([
      [changedOnDiskQuestion, ['Cancel', 'Save As…', 'Overwrite']],
    ]);
    expect(s.saves.map(({ path, overwrite }) => ({ path, overwrite }))).toEqual(written);
    expect([s.store.getState().projectPath, s.store.getState().isDirty]).toEqual([path, dirty]);
  });

  it('autosave skips it without a word, stops trying, and the next manual save asks', async () => {
    const s = setup();
    s.t.changedOnDisk = true;
    const tries = vi.spyOn(s.context.host, 'saveProjectFile');
    s.edit('mine');
    await saveProject(s.context, true);
    s.edit('more');
    await saveProject(s.context, true);
    expect(tries).toHaveBeenCalledTimes(1);
    expect([s.questions, s.messages, s.saves]).toEqual([[], [], []]);

    s.t.answer = 'overwrite';
    await saveProject(s.context, false);
    expect(s.questions).toHaveLength(1);
    expect(s.saves.map((x) => [x.title, x.overwrite])).toEqual([['more', true]]);
    // Saved over it: autosave writes the file again.
    s.edit('later');
    await saveProject(s.context, true);
    expect(s.saves.map((x) => x.title)).toEqual(['more', 'later']);
  });
});

describe('recovery journal', () => {
  function journalled() {
    const s = setup();
    const calls: string[] = [];
    const host = {
      writeJournal: async (json: string, path: string | null, title: string) =>
        void calls.push(`write ${JSON.parse(json).metadata.title} ${path} ${title}`),
      discardJournal: async () => void calls.push('discard'),
    };
    const stop = startRecoveryJournal(s.store, host, { idleMs: 2_000, maxWaitMs: 10_000 });
    return { ...s, calls, stop };
  }

  it('writes after a pause in typing, at least every maxWait while typing goes on, and never twice the same', async () => {
    const j = journalled();
    j.edit('a');
    await vi.advanceTimersByTimeAsync(1_000);
    j.edit('b');
    await vi.advanceTimersByTimeAsync(1_999);
    expect(j.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(j.calls).toEqual(['write b /a.reelquill b']);
    await vi.advanceTimersByTimeAsync(60_000);
    for (let i = 0; i < 30; i++) {
      j.edit(`key ${i}`);
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(j.calls).toEqual(['write b /a.reelquill b', 'write key 19 /a.reelquill key 19']);
    j.stop();
  });

  it('is removed when the project is saved or replaced, but not when recovered work is installed', async () => {
    const j = journalled();
    j.edit('a');
    await vi.advanceTimersByTimeAsync(2_000);
    await saveProject(j.context, false);
    await vi.advanceTimersByTimeAsync(0);
    expect(j.calls).toEqual(['write a /a.reelquill a', 'discard']);

    // Recovery installs the record and marks it unsaved in one turn: the adopted journal stays and is rewritten.
    const state = j.store.getState();
    state.setProjectData({ ...state.projectData, metadata: { title: 'recovered' } } as never);
    j.store.getState().setIsDirty(true);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(j.calls.slice(2)).toEqual(['write recovered /a.reelquill recovered']);

    j.store.getState().setProjectData(state.projectData); // another project, its edits discarded
    await vi.advanceTimersByTimeAsync(0);
    expect(j.calls.slice(3)).toEqual(['discard']);
    j.stop();
  });
});

describe('recovery at start', () => {
  const work = (id: string, title: string, path: string | null): RecoverableWork => ({ id, title, path, time: Date.UTC(2026, 11, 16, 22, 30), size: 10 });

  it('offers each journal until one is recovered, which opens unsaved with its path', async () => {
    const s = setup();
    s.store.getState().setProjectPath(null);
    const answers = ['discard', 'later', 'recover'];
    s.context.ask = async (q) => (s.questions.push(q), answers.shift()!);
    const discarded: string[] = [];
    const host = {
      recoveryList: async () => [work('1', 'Old', null), work('2', 'Kept', null), work('3', 'My Film', '/f/film.reelquill')],
      recoverJournal: async (id: string) => JSON.stringify({ version: 2, metadata: { title: `from ${id}` }, scriptContent: 'words' }),
      discardRecovery: async (id: string) => void discarded.push(id),
    };
    await offerRecovery(s.context as never, host);
    expect(s.questions.map((q) => q.text)).toEqual(['“Old” (never saved)', '“Kept” (never saved)', '“My Film” (/f/film.reelquill)']);
    expect(s.questions[0]!.title).toMatch(/^Recover unsaved work from .*2026.*\?$/);
    expect(discarded).toEqual(['1']);
    const state = s.store.getState();
    expect([state.projectPath, state.isDirty, state.projectData.metadata.title, state.currentView])
      .toEqual(['/f/film.reelquill', true, 'from 3', 'script']);
  });
});
