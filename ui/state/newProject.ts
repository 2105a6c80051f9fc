import { projectStore } from './appStore';
import { defaultProjectData } from './defaults';
import type { ProjectData } from './types';

// The record New Project installs: the default project without the four notes lists.
export function newProjectData(): ProjectData {
  const { cameraNotes, editingNotes, colorGradingNotes, soundDesignNotes, ...record } = defaultProjectData();
  void [cameraNotes, editingNotes, colorGradingNotes, soundDesignNotes];
  return record;
}

export function createNewProject(): void {
  const state = projectStore.getState();
  state.setProjectPath(null);
  state.setProjectData(newProjectData());
  state.setCurrentView('dashboard');
}
