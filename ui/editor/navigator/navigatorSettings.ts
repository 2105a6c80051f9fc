// The navigator's place in the global settings, and its keyboard shortcut.
import type { GlobalSettings } from '../../state/types';

export function navigatorOpen(settings: GlobalSettings): boolean {
  return settings.sceneNavigatorOpen === true;
}

// Ctrl+Shift+O (Cmd on a Mac keyboard), whatever the keyboard layout writes for the O key.
export function isNavigatorShortcut(event: Pick<KeyboardEvent, 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey' | 'key' | 'code'>): boolean {
  if (!(event.ctrlKey || event.metaKey) || !event.shiftKey || event.altKey) return false;
  return event.code === 'KeyO' || event.key.toLowerCase() === 'o';
}
