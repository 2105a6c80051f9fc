// The recovery journal of the open project: while it has unsaved edits, its whole record goes to the host
// after `idleMs` without an edit (and at least every `maxWaitMs` while typing goes on), one write at a time;
// once the project is saved or replaced, the journal is removed.
import { projectFileText } from './projectFiles';
import type { ProjectState, ProjectStore } from './store';
import type { ProjectData } from './types';

export interface JournalHost {
  writeJournal(json: string, path: string | null, title: string): Promise<void>;
  discardJournal(): Promise<void>;
}

export interface JournalTiming {
  idleMs: number;
  maxWaitMs: number;
}

export const journalTiming: JournalTiming = { idleMs: 2_000, maxWaitMs: 20_000 };

export function journalTitle(data: ProjectData): string {
  const metadata: unknown = data.metadata;
  const title = metadata && typeof metadata === 'object' ? (metadata as Record<string, unknown>).title : undefined;
  return typeof title === 'string' && title.trim() ? title : 'Untitled Project';
}

export function startRecoveryJournal(store: ProjectStore, host: JournalHost, timing: JournalTiming = journalTiming): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let firstPendingEdit: number | undefined;
  // What the host holds: the record and path last written, null for nothing, undefined when unknown (a
  // recovered journal is this window's own from the start).
  let journalled: { data: ProjectData; path: string | null } | null | undefined;
  let busy = false;
  let again = false;
  let stopped = false;

  // Brings the journal in line with the store: written while dirty, removed while clean. One call at a time;
  // a request meanwhile runs once more afterwards with the state of that moment.
  const reconcile = async () => {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    try {
      do {
        again = false;
        const state = store.getState();
        try {
          if (state.isDirty && (state.projectData !== journalled?.data || state.projectPath !== journalled?.path)) {
            const { projectData: data, projectPath: path } = state;
            await host.writeJournal(projectFileText(data), path, journalTitle(data));
            journalled = { data, path };
          } else if (!state.isDirty && journalled !== null) {
            journalled = null;
            await host.discardJournal();
          }
        } catch (error) {
          console.error('Failed to update the recovery journal', error);
        }
      } while (again && !stopped);
    } finally {
      busy = false;
    }
  };

  const schedule = (state: ProjectState) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (!state.isDirty) {
      firstPendingEdit = undefined;
      // Deferred: a project installed and marked unsaved in the same turn (a recovery) is never cleared.
      timer = setTimeout(() => void reconcile(), 0);
      return;
    }
    const now = Date.now();
    firstPendingEdit ??= now;
    const wait = Math.max(0, Math.min(timing.idleMs, firstPendingEdit + timing.maxWaitMs - now));
    timer = setTimeout(() => {
      timer = undefined;
      firstPendingEdit = undefined;
      void reconcile();
    }, wait);
  };

  const unsubscribe = store.subscribe((state, previous) => {
    if (state.isDirty !== previous.isDirty || (state.isDirty && state.projectData !== previous.projectData) ||
        state.projectPath !== previous.projectPath) {
      schedule(state);
    }
  });
  if (store.getState().isDirty) schedule(store.getState());
  return () => {
    stopped = true;
    unsubscribe();
    if (timer !== undefined) clearTimeout(timer);
  };
}
