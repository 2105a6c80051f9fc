// The one application store: which screen is shown, the open project and the settings.
import { createStore } from 'zustand';
import { defaultProjectData, defaultSettingsText, settingsStorageKey } from './defaults';
import type { GlobalSettings, ProjectData, ProjectMetadata, ViewId } from './types';

export interface ProjectState {
  currentView: ViewId;
  projectPath: string | null;
  isDirty: boolean;
  projectData: ProjectData;
  globalSettings: GlobalSettings;
  isSettingsOpen: boolean;
  // Changes whenever another project is installed, so late results can tell they belong to an old one.
  projectGeneration: number;

  setCurrentView(view: ViewId): void;
  setProjectPath(path: string | null): void;
  setIsDirty(dirty: boolean): void;
  setProjectData(data: ProjectData): void;
  updateProjectData(changes: Partial<ProjectData>): void;
  updateMetadata(changes: Partial<ProjectMetadata>): void;
  setGlobalSettings(changes: Partial<GlobalSettings>): void;
  updateScriptContent(document: unknown): void;
  setSettingsOpen(open: boolean): void;
}

export interface SettingsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

// The stored record is used as it is; text that is not a JSON object falls back to the defaults.
export function readGlobalSettings(storage: SettingsStorage): GlobalSettings {
  let text: string | null = null;
  try {
    text = storage.getItem(settingsStorageKey);
  } catch (error) {
    console.error('Failed to read settings', error);
  }
  try {
    const parsed: unknown = JSON.parse(text ?? defaultSettingsText);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as GlobalSettings;
  } catch {
    // fall through to the defaults
  }
  return JSON.parse(defaultSettingsText) as GlobalSettings;
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function createProjectStore(storage: SettingsStorage) {
  return createStore<ProjectState>()((set, get) => ({
    currentView: 'home',
    projectPath: null,
    isDirty: false,
    projectData: defaultProjectData(),
    globalSettings: readGlobalSettings(storage),
    isSettingsOpen: false,
    projectGeneration: 0,

    setCurrentView: (currentView) => set({ currentView }),
    setProjectPath: (projectPath) => set({ projectPath }),
    setIsDirty: (isDirty) => set({ isDirty }),
    setProjectData: (data) =>
      set({ projectData: { ...data }, isDirty: false, projectGeneration: get().projectGeneration + 1 }),
    updateProjectData: (changes) => set({ projectData: { ...get().projectData, ...changes }, isDirty: true }),
    updateMetadata: (changes) => {
      const projectData = get().projectData;
      // Metadata a file stored as something other than a record is replaced, not spread character by character.
      const metadata = isPlainRecord(projectData.metadata) ? projectData.metadata : {};
      set({ projectData: { ...projectData, metadata: { ...metadata, ...changes } as ProjectMetadata }, isDirty: true });
    },
    setGlobalSettings: (changes) => {
      const globalSettings = { ...get().globalSettings, ...changes };
      set({ globalSettings });
      try {
        storage.setItem(settingsStorageKey, JSON.stringify(globalSettings));
      } catch (error) {
        console.error('Failed to store settings', error);
      }
    },
    updateScriptContent: (scriptContent) =>
      set({ projectData: { ...get().projectData, scriptContent }, isDirty: true }),
    setSettingsOpen: (isSettingsOpen) => set({ isSettingsOpen }),
  }));
}

export type ProjectStore = ReturnType<typeof createProjectStore>;
