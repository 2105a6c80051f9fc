import { projectStore } from './appStore';
import { newProjectData } from './newProjectData';

export { newProjectData };

export function createNewProject(): void {
  const state = projectStore.getState();
  state.setProjectPath(null);
  state.setProjectData(newProjectData(state.globalSettings));
  state.setCurrentView('dashboard');
}
