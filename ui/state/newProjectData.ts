import { defaultProjectData } from './defaults';
import { defaultPageLayout } from './pageLayout';
import type { GlobalSettings, ProjectData } from './types';

// The record New Project installs: the default project without the four notes lists, in the page
// layout the settings choose for new projects. A Classic project carries no layout field, so its file
// is the same as before the choice existed.
export function newProjectData(settings: GlobalSettings = {}): ProjectData {
  const { cameraNotes, editingNotes, colorGradingNotes, soundDesignNotes, ...record } = defaultProjectData();
  void [cameraNotes, editingNotes, colorGradingNotes, soundDesignNotes];
  if (defaultPageLayout(settings) === 'standard') record.metadata = { ...record.metadata, pageLayout: 'standard' };
  return record;
}
