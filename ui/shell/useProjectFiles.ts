import { useEffect } from 'react';
import { getLaunchArgs, setUnsavedChanges } from '../host/client';
import { projectStore } from '../state/appStore';
import { startAutosave } from '../state/autosave';
import { projectCommands } from '../state/projectCommands';
import { projectPathFromArgs } from '../state/projectFiles';
import { openProjectEvent } from './HomeScreen';

// Fired by the host when a second start of the application passes files to this window.
const filesHandedEvent = 'reelquill-files-handed';

// Everything App does with project files for its whole life: Ctrl/Cmd+S, Ctrl/Cmd+O, the open-project event,
// files dropped on the window, the launch arguments, autosave, and telling the host whether closing would lose work.
export function useProjectFiles(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      const key = event.key.toLowerCase();
      if (key === 's') {
        event.preventDefault();
        void projectCommands.saveProject(false);
      } else if (key === 'o' && !event.shiftKey && !event.altKey && !event.defaultPrevented) {
        event.preventDefault();
        void projectCommands.openProject();
      }
    };
    const onOpen = (event: Event) => {
      const path = (event as CustomEvent<{ path?: unknown }>).detail?.path;
      if (typeof path === 'string' && path) void projectCommands.openProject(path);
    };
    // A drag of files is taken by the window before any editor sees it, so a file is never pasted into the script.
    // WebKitGTK shows files from other programs as a URI list whose text it keeps from the page.
    const carriesFiles = (event: DragEvent) =>
      Array.from(event.dataTransfer?.types ?? []).some((type) => type === 'Files' || type === 'text/uri-list');
    const onDragOver = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    };
    const onDrop = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      void projectCommands.openDroppedFiles();
    };
    const onHanded = () => void projectCommands.openHandedFiles();
    window.addEventListener(filesHandedEvent, onHanded);
    window.addEventListener('keydown', onKey);
    window.addEventListener(openProjectEvent, onOpen);
    window.addEventListener('dragenter', onDragOver, true);
    window.addEventListener('dragover', onDragOver, true);
    window.addEventListener('drop', onDrop, true);

    const stopAutosave = startAutosave(projectStore, () => void projectCommands.saveProject(true));
    const stopDirtyReport = projectStore.subscribe((state, previous) => {
      if (state.isDirty !== previous.isDirty) {
        setUnsavedChanges(state.isDirty).catch((error) => console.error('Failed to report unsaved changes', error));
      }
    });
    // The host shows the page's title as the window's (task bars, window switchers).
    const showTitle = () => {
      const { currentView, projectData } = projectStore.getState();
      const title = typeof projectData.metadata.title === 'string' ? projectData.metadata.title.trim() : '';
      document.title = currentView === 'home' ? 'ReelQuill' : `${title || 'Untitled Project'} — ReelQuill`;
    };
    showTitle();
    const stopTitle = projectStore.subscribe((state, previous) => {
      if (state.currentView !== previous.currentView || state.projectData.metadata !== previous.projectData.metadata) showTitle();
    });
    return () => {
      window.removeEventListener(filesHandedEvent, onHanded);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener(openProjectEvent, onOpen);
      window.removeEventListener('dragenter', onDragOver, true);
      window.removeEventListener('dragover', onDragOver, true);
      window.removeEventListener('drop', onDrop, true);
      stopAutosave();
      stopDirtyReport();
      stopTitle();
    };
  }, []);

  useEffect(() => {
    getLaunchArgs().then(
      (args) => {
        const path = projectPathFromArgs(args);
        // Files handed over while the page was loading wait in the host; a launch argument goes first.
        void (path ? projectCommands.openProject(path) : Promise.resolve()).then(() => projectCommands.openHandedFiles());
      },
      (error) => console.error('Failed to read launch args', error),
    );
  }, []);
}
