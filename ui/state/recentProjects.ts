// The recently used projects, newest first, kept in local storage.
import type { SettingsStorage } from './store';

export const recentProjectsKey = 'reelquill_recent_projects';
export const maxRecentProjects = 10;

export interface RecentProject {
  path: string;
  title: string;
  lastOpened: number;
}

function readList(storage: SettingsStorage): RecentProject[] {
  const parsed: unknown = JSON.parse(storage.getItem(recentProjectsKey) ?? '[]');
  if (!Array.isArray(parsed)) throw new Error('the recent-projects list is not a list');
  return parsed as RecentProject[];
}

// Failures are only logged: the list must never stop the save or open that called this.
export function addRecentProject(storage: SettingsStorage, path: string, title: string, now = Date.now()): void {
  if (!path) return;
  try {
    const list = readList(storage).filter((entry) => entry?.path !== path);
    list.unshift({ path, title: title || 'Untitled Project', lastOpened: now });
    storage.setItem(recentProjectsKey, JSON.stringify(list.slice(0, maxRecentProjects)));
  } catch (error) {
    console.error('Failed to update recent projects', error);
  }
}

// The list as the home screen shows it; an unreadable list shows as empty.
export function readRecentProjects(storage: SettingsStorage): RecentProject[] {
  try {
    return readList(storage).filter((entry) => entry && typeof entry.path === 'string');
  } catch (error) {
    console.error('Failed to load recent projects', error);
    return [];
  }
}

// Drops every entry with the path from the shown list and stores what remains.
export function removeRecentProject(storage: SettingsStorage, shown: RecentProject[], path: string): RecentProject[] {
  const list = shown.filter((entry) => entry.path !== path);
  try {
    storage.setItem(recentProjectsKey, JSON.stringify(list));
  } catch (error) {
    console.error('Failed to update recent projects', error);
  }
  return list;
}
