// Saving and opening project files.
import * as host from '../host/client';
import { addRecentProject } from './recentProjects';
import { importedProjectData, isOpenableFile, isScriptFile, openFilters } from './scriptImport';
import type { ProjectStore, SettingsStorage } from './store';
import type { ProjectData } from './types';

export const projectFilters: host.FileFilter[] = [{ name: 'ReelQuill Project', extensions: ['reelquill'] }];

export interface ProjectFileHost {
  saveDialog: typeof host.saveDialog;
  openDialog(opts: { filters: host.FileFilter[] }): Promise<string | null>;
  saveProjectFile: typeof host.saveProjectFile;
  openProjectFile: typeof host.openProjectFile;
  importScript: typeof host.importScript;
  message: typeof host.message;
  confirm: typeof host.confirm;
}

export interface ProjectFileContext {
  store: ProjectStore;
  storage: SettingsStorage;
  host: ProjectFileHost;
}

// The file record: version 2 first, then every top-level field of the project in its order.
export function projectFileText(data: ProjectData): string {
  const record: Record<string, unknown> = { version: 2, ...data };
  record.version = 2;
  return JSON.stringify(record);
}

function reason(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function titleOf(record: Record<string, unknown>): string {
  const metadata = record.metadata;
  const title = metadata && typeof metadata === 'object' ? (metadata as Record<string, unknown>).title : undefined;
  return typeof title === 'string' ? title : '';
}

// Writes to one path go one after another, so an older save never lands over a newer one.
const writes = new Map<string, Promise<unknown>>();
function serialised<T>(path: string, write: () => Promise<T>): Promise<T> {
  const previous = writes.get(path) ?? Promise.resolve();
  const next = previous.catch(() => undefined).then(write);
  writes.set(path, next);
  void next.finally(() => {
    if (writes.get(path) === next) writes.delete(path);
  }).catch(() => undefined);
  return next;
}

export async function saveProject(context: ProjectFileContext, isAutoSave: boolean): Promise<void> {
  const { store, storage, host } = context;
  try {
    let path = store.getState().projectPath;
    if (!path) {
      if (isAutoSave) return;
      path = await host.saveDialog({ filters: projectFilters });
      if (!path) return;
      store.getState().setProjectPath(path);
    }
    const data = store.getState().projectData;
    const target = path;
    await serialised(target, () => host.saveProjectFile(target, projectFileText(data)));
    // Edits made while the file was being written stay marked as unsaved.
    if (store.getState().projectData === data) store.getState().setIsDirty(false);
    addRecentProject(storage, target, titleOf(data));
    if (!isAutoSave) await host.message('Project saved successfully!');
  } catch (error) {
    console.error('Failed to save file', error);
    await host.message(`Failed to save file: ${reason(error)}`).catch(() => undefined);
  }
}

// Parses a project file's text into the record to install; refuses what is no project of ours.
export function parseProjectText(text: string): { record: Record<string, unknown>; isFullProject: boolean } {
  const parsed: unknown = JSON.parse(text);
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) {
    throw new Error('the file does not hold a ReelQuill project');
  }
  const record = parsed as Record<string, unknown>;
  if (record.version === 2) return { record, isFullProject: true };
  // Older files carry the script as text under "content"; anything else (a newer version, or
  // some other JSON) must not be taken for one, or the next save would overwrite it.
  if (typeof record.content !== 'string') {
    const version = record.version === undefined ? 'no version' : `version ${JSON.stringify(record.version)}`;
    throw new Error(`the file is not a ReelQuill project this version can open (${version})`);
  }
  return { record, isFullProject: false };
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
    const file = await host.openProjectFile(path);
    const { record, isFullProject } = parseProjectText(file.text);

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
