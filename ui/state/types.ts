// The project record, the settings record and the view ids shared by the whole interface.

export const projectViewIds = [
  'dashboard',
  'script',
  'breakdown',
  'characters',
  'locations',
  'props',
  'moodboard',
  'checklists',
  'budget',
  'timeline',
  'documents',
] as const;
export type ProjectViewId = (typeof projectViewIds)[number];
export type ViewId = 'home' | ProjectViewId;

export interface ProjectMetadata {
  title: string;
  genre: string;
  duration: string;
  language: string;
  currency: string;
  poster: null;
  author?: string;
  contact?: string;
  // Printed at the foot of the Standard title page, on the right.
  draftDate?: string;
  // Title-page fields a Fountain or FDX script brings, written back by those exports.
  credit?: string;
  source?: string;
  copyright?: string;
  titleNotes?: string;
  // Absent in files from before the choice: they print and count in the Classic layout.
  pageLayout?: 'classic' | 'standard';
  paperSize?: 'letter' | 'a4';
  sceneNumbers?: boolean;
  headingSpacing?: 1 | 2;
  // false: no automatic " (CONT'D)" after the cue of a continued speech (absent: added).
  autoContd?: boolean;
  // Fields a newer or older file carried are kept and written back.
  [field: string]: unknown;
}

// Collection elements belong to their modules; the store treats them as opaque records.
export interface ProjectRecord {
  id: string;
  [field: string]: unknown;
}

export interface ProjectData {
  metadata: ProjectMetadata;
  scriptContent: unknown;
  scenes: unknown[];
  characters: ProjectRecord[];
  locations: ProjectRecord[];
  props: ProjectRecord[];
  moodboard: ProjectRecord[];
  checklists: ProjectRecord[];
  budget: ProjectRecord[];
  timeline: ProjectRecord[];
  documents: ProjectRecord[];
  cameraNotes?: unknown[];
  editingNotes?: unknown[];
  colorGradingNotes?: unknown[];
  soundDesignNotes?: unknown[];
  version?: number;
  [field: string]: unknown;
}

export type Theme = 'light' | 'dark';

// A stored record is used as it is: any field may be missing, and readers apply their own fallback.
export interface GlobalSettings {
  autoSave?: number;
  // Earlier versions each manual save keeps of the file it replaces (10 when absent, 0 for none).
  keepVersions?: number;
  fontSize?: number;
  theme?: Theme;
  spellcheck?: boolean;
  currency?: string;
  // The script view's zoom, 1 for 100 %.
  scriptZoom?: number;
  // The page layout new projects start in; Classic when absent.
  defaultPageLayout?: 'classic' | 'standard';
  [field: string]: unknown;
}
