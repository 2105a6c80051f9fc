import type { ProjectData } from './types';

export const settingsStorageKey = 'reelquill_global_settings';
export const defaultSettingsText = '{"autoSave":5,"fontSize":16,"theme":"light","spellcheck":true,"currency":"₹"}';

// A fresh copy each time, so no two projects ever share a list.
export function defaultProjectData(): ProjectData {
  return {
    metadata: { title: 'Untitled Project', genre: '', duration: '', language: '', currency: '₹', poster: null },
    scriptContent: null,
    scenes: [],
    characters: [],
    locations: [],
    props: [],
    moodboard: [],
    checklists: [],
    budget: [],
    timeline: [],
    documents: [],
    cameraNotes: [],
    editingNotes: [],
    colorGradingNotes: [],
    soundDesignNotes: [],
  };
}
