// The navigator's state as the project's frame needs it, apart from the panel itself (which comes with the editor).
import { useEffect } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import { isNavigatorShortcut, navigatorOpen } from './navigatorSettings';

export function useNavigatorOpen(): boolean {
  return useProjectStore((s) => navigatorOpen(s.globalSettings));
}

// Ctrl+Shift+O opens and closes the panel while the script is shown.
export function useNavigatorShortcut(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isNavigatorShortcut(event)) return;
      event.preventDefault();
      const { globalSettings, setGlobalSettings } = projectStore.getState();
      setGlobalSettings({ sceneNavigatorOpen: !navigatorOpen(globalSettings) });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enabled]);
}
