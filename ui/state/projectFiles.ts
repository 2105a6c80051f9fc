// Saving and opening project files.
import * as host from '../host/client';
import type { Ask } from './questions';
import { busyTask } from '../shell/BusyNotice';
import { parseProjectText, projectFileText } from './projectFileFormat';
import { readProjectAnswer, type ProjectRecord } from './projectReader';
import { addRecentProject } from './recentProjects';
import { createSaveQueue, type SaveQueue } from './saveQueue';
import { importedProjectData, isOpenableFile, isScriptFile, openFilters } from './scriptImport';
import type { ProjectState, ProjectStore, SettingsStorage } from './store';
import type { ProjectData } from './types';

export const projectFilters: host.FileFilter[] = [{ name: 'ReelQuill Project', extensions: ['reelquill'] }];

export interface ProjectFileHost {
  saveDialog: typeof host.saveDialog;
  openDialog(opts: { filters: host.FileFilter[] }): Promise<string | null>;
  saveProjectFile: typeof host.saveProjectFile;
  openProjectFile(path: string): Promise<host.ProjectFileAnswer>;
  importScript: typeof host.importScript;
  message: typeof host.message;
  confirm: typeof host.confirm;
}

export interface ProjectFileContext {
  store: ProjectStore;
  storage: SettingsStorage;
  host: ProjectFileHost;
  // The interface's own dialog for questions with more than two answers; without it the system's confirmation.
  ask?: Ask;
}

export { parseProjectText, projectFileText };

function reason(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function titleOf(record: Record<string, unknown>): string {
  const metadata = record.metadata;
  const title = metadata && typeof metadata === 'object' ? (metadata as Record<string, unknown>).title : undefined;
  return typeof title === 'string' ? title : '';
}

// How many earlier versions a manual save keeps: the setting, 10 when unset, 0 for none.
export function keptVersions(settings: { keepVersions?: unknown }): number {
  const n = settings.keepVersions;
  return typeof n === 'number' && Number.isFinite(n) && n >= 0 ? Math.min(100, Math.floor(n)) : 10;
}

export const changedOnDiskQuestion = 'The file has changed on disk since it was opened.';

function isChangedOnDisk(error: unknown): boolean {
  return error instanceof host.HostError && error.status === host.changedOnDiskStatus;
}

// An autosave that found the file changed on disk marks the project: autosave leaves that file alone and
// the next manual save asks, until a save succeeds or another project is installed.
const conflicts = new WeakMap<ProjectStore, { path: string; generation: number }>();

export function hasDiskConflict(store: ProjectStore, state: ProjectState = store.getState()): boolean {
  const mark = conflicts.get(store);
  return !!mark && mark.path === state.projectPath && mark.generation === state.projectGeneration;
}

async function askAboutChangedFile(context: ProjectFileContext): Promise<'overwrite' | 'saveAs' | 'cancel'> {
  if (!context.ask) {
    return (await context.host.confirm(`${changedOnDiskQuestion} Overwrite it?`)) ? 'overwrite' : 'cancel';
  }
  const answer = await context.ask({
    title: changedOnDiskQuestion,
    text: 'Overwrite it with your version, save your version as another file, or cancel and keep both as they are.',
    choices: [
      { id: 'cancel', label: 'Cancel' },
      { id: 'saveAs', label: 'Save As…' },
      { id: 'overwrite', label: 'Overwrite', primary: true },
    ],
    dismissId: 'cancel',
  });
  return answer === 'overwrite' || answer === 'saveAs' ? answer : 'cancel';
}

async function runSave(context: ProjectFileContext, isAutoSave: boolean): Promise<void> {
  const { store, storage, host } = context;
  try {
    const state = store.getState();
    let path = state.projectPath;
    // A waiting autosave finds nothing to do when the save before it took every edit.
    if (isAutoSave && (!path || !state.isDirty || hasDiskConflict(store, state))) return;
    if (!path) {
      path = await host.saveDialog({ filters: projectFilters });
      if (!path) return;
      store.getState().setProjectPath(path);
    }
    const { projectData: data, projectGeneration: generation, globalSettings } = store.getState();
    const text = projectFileText(data);
    const versions = isAutoSave ? 0 : keptVersions(globalSettings);
    let target = path;
    try {
      await host.saveProjectFile(target, text, { versions });
    } catch (error) {
      if (!isChangedOnDisk(error)) throw error;
      conflicts.set(store, { path: target, generation });
      if (isAutoSave) {
        console.warn(`Autosave skipped: '${target}' changed on disk`);
        return;
      }
      const choice = await askAboutChangedFile(context);
      if (choice === 'cancel') return;
      if (choice === 'saveAs') {
        const other = await host.saveDialog({ filters: projectFilters });
        if (!other) return;
        target = other;
      }
      // The user chose to replace what is there (the save dialog asked about an existing file).
      await host.saveProjectFile(target, text, { versions, overwrite: true });
      if (store.getState().projectGeneration === generation) store.getState().setProjectPath(target);
    }
    conflicts.delete(store);
    // Edits made while the file was being written stay marked as unsaved.
    if (store.getState().projectData === data) store.getState().setIsDirty(false);
    addRecentProject(storage, target, titleOf(data));
    if (!isAutoSave) await host.message('Project saved successfully!');
  } catch (error) {
    console.error('Failed to save file', error);
    await host.message(`Failed to save file: ${reason(error)}`).catch(() => undefined);
  }
}

const queues = new WeakMap<ProjectFileContext, SaveQueue>();

export function saveProject(context: ProjectFileContext, isAutoSave: boolean): Promise<void> {
  let queue = queues.get(context);
  if (!queue) {
    queue = createSaveQueue((kind) => runSave(context, kind === 'auto'));
    queues.set(context, queue);
  }
  return queue.request(isAutoSave ? 'auto' : 'manual');
}

// Worded like the window's close question, with what is about to replace the project.
export function discardQuestion(action: string): string {
  return `You have unsaved changes. ${action} and discard them?`;
}

// Whether the loaded project may be replaced: at once when nothing is unsaved, else only on OK.
export async function mayDiscardEdits(context: ProjectFileContext, action: string): Promise<boolean> {
  if (!context.store.getState().isDirty) return true;
  return context.host.confirm(discardQuestion(action));
}

// Reads and checks the project file at `path`; a notice says what is going on, with the transfer's progress.
export async function readProject(context: ProjectFileContext, path: string): Promise<ProjectRecord> {
  const opening = `Opening ${path.slice(path.lastIndexOf('/') + 1)}…`;
  const notice = busyTask(opening);
  try {
    const answer = await context.host.openProjectFile(path);
    return await readProjectAnswer(answer, (fraction) => notice.update(`${opening} ${Math.floor(fraction * 100)} %`));
  } finally {
    notice.done();
  }
}

export async function openProject(context: ProjectFileContext, givenPath?: string): Promise<void> {
  const { store, storage, host } = context;
  try {
    const path = givenPath || (await host.openDialog({ filters: openFilters }));
    if (!path) return;
    const action = path === store.getState().projectPath ? 'Reload the project from its file' : 'Open another project';
    if (!(await mayDiscardEdits(context, action))) return;
    if (isScriptFile(path)) {
      // A new project with no file: saving asks for a .reelquill path, so the script's file is never written.
      const imported = await host.importScript(path);
      const state = store.getState();
      state.setProjectPath(null);
      state.setProjectData(importedProjectData(imported, state.globalSettings));
      store.getState().setIsDirty(true);
      store.getState().setCurrentView('script');
      return;
    }
    const { record, isFullProject } = await readProject(context, path);

    const state = store.getState();
    state.setProjectPath(path);
    if (isFullProject) state.setProjectData(record as ProjectData);
    else state.setProjectData({ ...state.projectData, scriptContent: record.content });
    addRecentProject(storage, path, titleOf(record) || 'Untitled Project');
    store.getState().setCurrentView('dashboard');
  } catch (error) {
    console.error('Failed to open file', error);
    await host.message(`Failed to open file: ${reason(error)}`).catch(() => undefined);
  }
}

// Files dropped on the window: the first project or screenplay among them opens as from the Open dialog.
export async function openDroppedFile(context: ProjectFileContext, paths: string[]): Promise<void> {
  const path = paths.find(isOpenableFile);
  if (path) return openProject(context, path);
  if (paths.length > 0) {
    await context.host.message('Only ReelQuill projects (.reelquill) and Fountain (.fountain) or FDX (.fdx) screenplays open here.')
      .catch(() => undefined);
  }
}

// The first process argument naming a project or a screenplay file, if any (the executable's own path comes first).
export function projectPathFromArgs(args: string[]): string | undefined {
  return args.slice(1).find(isOpenableFile);
}
