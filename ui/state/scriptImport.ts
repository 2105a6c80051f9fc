// Screenplays from other programs: which files open as one, and the new project an imported script becomes.
import type { FileFilter, ImportedScript } from '../host/client';
import { newProjectData } from './newProjectData';
import type { GlobalSettings, ProjectData, ProjectMetadata } from './types';

const scriptExtensions = ['fountain', 'fdx'];

export const openFilters: FileFilter[] = [
  { name: 'Screenplays', extensions: ['reelquill', ...scriptExtensions] },
  { name: 'ReelQuill Project', extensions: ['reelquill'] },
  { name: 'Fountain Screenplay', extensions: ['fountain'] },
  { name: 'FDX Screenplay', extensions: ['fdx'] },
];

const extensionOf = (path: string) => {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
};

// A Fountain or FDX file, in any case of its extension: opened as a new project, never written back.
export function isScriptFile(path: string): boolean {
  return scriptExtensions.includes(extensionOf(path));
}

// Any file the Open dialog offers: a project or a screenplay.
export function isOpenableFile(path: string): boolean {
  return extensionOf(path) === 'reelquill' || isScriptFile(path);
}

// A new project holding the script: titled from the title page or else the file's name, the title
// page's other fields in the metadata, everything else as New Project makes it.
export function importedProjectData(imported: ImportedScript, settings: GlobalSettings = {}): ProjectData {
  const record = newProjectData(settings);
  const page = imported.titlePage ?? {};
  const fields: Record<string, string | undefined> = {
    author: page.author,
    contact: page.contact,
    draftDate: page.draftDate,
    credit: page.credit,
    source: page.source,
    copyright: page.copyright,
    titleNotes: page.notes,
  };
  const metadata: ProjectMetadata = { ...record.metadata, title: page.title || imported.name || record.metadata.title };
  for (const [key, value] of Object.entries(fields)) if (value) metadata[key] = value;
  return { ...record, metadata, scriptContent: imported.document };
}
