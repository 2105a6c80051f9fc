// The application's store instance, on the web view's persistent local storage.
import { useStore } from 'zustand';
import { createProjectStore, type ProjectState, type ProjectStore } from './store';

export const projectStore: ProjectStore = createProjectStore(window.localStorage);

export function useProjectStore<T>(selector: (state: ProjectState) => T): T {
  return useStore(projectStore, selector);
}
