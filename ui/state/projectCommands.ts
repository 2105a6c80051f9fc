// The project file commands as the toolbar, the keyboard and the home screen reach them: the
// application's store, local storage and host.
import * as host from '../host/client';
import { projectStore } from './appStore';
import { openProject, saveProject, type ProjectFileContext } from './projectFiles';

const context: ProjectFileContext = { store: projectStore, storage: window.localStorage, host };

export const projectCommands = {
  openProject(path?: string): Promise<void> {
    return openProject(context, path);
  },
  saveProject(isAutoSave = false): Promise<void> {
    return saveProject(context, isAutoSave);
  },
  // Plain-text export is added with the exporters.
  exportTxt(): void {},
};
