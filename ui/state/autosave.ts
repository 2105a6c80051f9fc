// Saves the open project after `autoSave` minutes without a change, while it has a path and
// unsaved changes. Any change of those inputs starts the wait afresh.
import type { ProjectState, ProjectStore } from './store';

export function autosavePeriod(state: ProjectState): number | null {
  const minutes = state.globalSettings.autoSave;
  if (!state.isDirty || !state.projectPath || typeof minutes !== 'number' || !(minutes > 0)) return null;
  return minutes * 60 * 1000;
}

export function startAutosave(store: ProjectStore, save: () => void): () => void {
  let timer: ReturnType<typeof setInterval> | undefined;
  const restart = (state: ProjectState) => {
    if (timer !== undefined) clearInterval(timer);
    timer = undefined;
    const period = autosavePeriod(state);
    if (period !== null) timer = setInterval(save, period);
  };
  restart(store.getState());
  const unsubscribe = store.subscribe((state, previous) => {
    if (
      state.isDirty !== previous.isDirty ||
      state.projectPath !== previous.projectPath ||
      state.projectData !== previous.projectData ||
      state.globalSettings.autoSave !== previous.globalSettings.autoSave
    ) {
      restart(state);
    }
  });
  return () => {
    unsubscribe();
    if (timer !== undefined) clearInterval(timer);
  };
}
