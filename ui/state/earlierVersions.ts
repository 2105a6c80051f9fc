// Earlier versions of the open project's file, kept by manual saves: restoring one puts its contents in the
// project, unsaved, with the project's own path, so saving makes it the current file again (and keeps the
// file it replaces as another version).
import type { EarlierVersion } from '../host/client';
import { mayDiscardEdits, readProject, type ProjectFileContext } from './projectFiles';
import type { ProjectData } from './types';

export async function restoreVersion(context: ProjectFileContext, version: EarlierVersion): Promise<void> {
  const { store, host } = context;
  try {
    if (!(await mayDiscardEdits(context, 'Restore this earlier version'))) return;
    const { record, isFullProject } = await readProject(context, version.path);
    const state = store.getState();
    const path = state.projectPath;
    state.setProjectData(isFullProject ? (record as ProjectData) : { ...state.projectData, scriptContent: record.content });
    store.getState().setProjectPath(path);
    store.getState().setIsDirty(true);
  } catch (error) {
    console.error('Failed to restore the earlier version', error);
    await host.message(`Failed to restore the earlier version: ${error instanceof Error ? error.message : String(error)}`)
      .catch(() => undefined);
  }
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
