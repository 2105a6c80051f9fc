// The project file commands as the toolbar, the keyboard and the home screen reach them: the
// application's store, local storage and host.
import { exportScript, exportTxt } from '../export/exporters';
import * as host from '../host/client';
import { projectStore } from './appStore';
import { restoreVersion } from './earlierVersions';
import { createNewProject } from './newProject';
import { mayDiscardEdits, openDroppedFile, openProject, saveProject, type ProjectFileContext } from './projectFiles';
import { askInApp } from './questions';
import { offerRecovery } from './recovery';

// A large project file comes through the host's loopback handoff and is parsed by a worker.
const context: ProjectFileContext & { ask: typeof askInApp } = {
  store: projectStore,
  storage: window.localStorage,
  host: { ...host, openProjectFile: host.openProjectAnswer },
  ask: askInApp,
};

export const projectCommands = {
  async newProject(): Promise<void> {
    try {
      if (await mayDiscardEdits(context, 'Start a new project')) createNewProject();
    } catch (error) {
      console.error('Failed to ask about unsaved changes', error);
    }
  },
  openProject(path?: string): Promise<void> {
    return openProject(context, path);
  },
  async openDroppedFiles(): Promise<void> {
    try {
      await openDroppedFile(context, await host.droppedFiles());
    } catch (error) {
      console.error('Failed to open the dropped file', error);
    }
  },
  // Files another start of the application passed on open as a dropped file does, unsaved-edits question included.
  async openHandedFiles(): Promise<void> {
    try {
      const paths = await host.handedFiles();
      if (paths.length > 0) await openDroppedFile(context, paths);
    } catch (error) {
      console.error('Failed to open the file passed on by another start', error);
    }
  },
  saveProject(isAutoSave = false): Promise<void> {
    return saveProject(context, isAutoSave);
  },
  offerRecovery(): Promise<void> {
    return offerRecovery(context, host);
  },
  restoreVersion(version: host.EarlierVersion): Promise<void> {
    return restoreVersion(context, version);
  },
  exportTxt(): Promise<void> {
    const { projectData } = projectStore.getState();
    return exportTxt(projectData, projectData.scriptContent);
  },
  exportFountain(): Promise<void> {
    const { projectData } = projectStore.getState();
    return exportScript('Fountain', projectData, projectData.scriptContent);
  },
  exportFdx(): Promise<void> {
    const { projectData } = projectStore.getState();
    return exportScript('FDX', projectData, projectData.scriptContent);
  },
};
