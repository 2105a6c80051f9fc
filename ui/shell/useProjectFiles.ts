import { useEffect } from 'react';
import { getLaunchArgs, setUnsavedChanges } from '../host/client';
import { projectStore } from '../state/appStore';
import { startAutosave } from '../state/autosave';
import { projectCommands } from '../state/projectCommands';
import { projectPathFromArgs } from '../state/projectFiles';
import { openProjectEvent } from './HomeScreen';

// Everything App does with project files for its whole life: Ctrl/Cmd+S, the open-project event,
// the launch arguments, autosave, and telling the host whether closing would lose work.
export function useProjectFiles(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 's') {
        event.preventDefault();
        void projectCommands.saveProject(false);
      }
    };
    const onOpen = (event: Event) => {
      const path = (event as CustomEvent<{ path?: unknown }>).detail?.path;
      if (typeof path === 'string' && path) void projectCommands.openProject(path);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener(openProjectEvent, onOpen);

    const stopAutosave = startAutosave(projectStore, () => void projectCommands.saveProject(true));
    const stopDirtyReport = projectStore.subscribe((state, previous) => {
      if (state.isDirty !== previous.isDirty) {
        setUnsavedChanges(state.isDirty).catch((error) => console.error('Failed to report unsaved changes', error));
      }
    });
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener(openProjectEvent, onOpen);
      stopAutosave();
      stopDirtyReport();
    };
  }, []);

  useEffect(() => {
    getLaunchArgs().then(
      (args) => {
        const path = projectPathFromArgs(args);
        if (path) void projectCommands.openProject(path);
      },
      (error) => console.error('Failed to read launch args', error),
    );
  }, []);
}
