// The parts of the interface that the home screen does not need, each in a chunk of its own: the editor with
// everything built on it, the breakdown, the modules, the export dialog. They are fetched when first shown, or
// all of them in the background after the home screen's first frame (`loadViewsInBackground`). The project's
// frame (sidebar, toolbar, dashboard) is small and stays in the first chunk, so a project shows at once.
import type { ProjectViewId } from '../state/types';
import { afterFirstFrame, lazyComponent } from './lazyComponent';

export const sceneNavigator = lazyComponent(() => import('../editor/navigator/SceneNavigator').then((m) => m.SceneNavigator));
export const exportDialog = lazyComponent(() => import('../export/ExportDialog').then((m) => m.ExportDialog));

export const lazyViews = {
  script: lazyComponent(() => import('../editor/ScriptView').then((m) => m.ScriptView)),
  breakdown: lazyComponent(() => import('../breakdown/BreakdownView').then((m) => m.BreakdownView)),
  characters: lazyComponent(() => import('../modules/characters/CharactersView').then((m) => m.CharactersView)),
  locations: lazyComponent(() => import('../modules/locations/LocationsView').then((m) => m.LocationsView)),
  props: lazyComponent(() => import('../modules/props/PropsView').then((m) => m.PropsView)),
  moodboard: lazyComponent(() => import('../modules/moodboard/MoodBoardView').then((m) => m.MoodBoardView)),
  checklists: lazyComponent(() => import('../modules/checklists/ChecklistsView').then((m) => m.ChecklistsView)),
  budget: lazyComponent(() => import('../modules/budget/BudgetView').then((m) => m.BudgetView)),
  timeline: lazyComponent(() => import('../modules/timeline/TimelineView').then((m) => m.TimelineView)),
  documents: lazyComponent(() => import('../modules/documents/DocumentsView').then((m) => m.DocumentsView)),
} satisfies Partial<Record<ProjectViewId, unknown>>;

// The screenplay font's faces, which the engine would otherwise fetch only when the Script view first lays out its
// text: it would lay the whole script out in a fallback font and again once the face arrived.
const screenplayFaces = ['16px', 'bold 16px', 'italic 16px', 'italic bold 16px'].map((face) => `${face} "Courier Prime"`);

function loadScreenplayFonts(): Promise<unknown> {
  if (typeof document === 'undefined' || !document.fonts) return Promise.resolve();
  return Promise.all(screenplayFaces.map((face) => document.fonts.load(face)));
}

// One chunk after another, the script editor and its font first, so the page stays responsive between them. When
// all are in, the page's body carries data-views-loaded="true" instead of "false" (the end-to-end tests wait for
// it, as a user's first click comes later than that).
export function loadViewsInBackground(): void {
  afterFirstFrame(() => {
    const order = [lazyViews.script, sceneNavigator, exportDialog, ...Object.values(lazyViews).filter((v) => v !== lazyViews.script)];
    order
      .reduce<Promise<unknown>>(
        (previous, view) => previous.then(() => view.load()).catch(() => {}),
        loadScreenplayFonts().catch(() => {}),
      )
      .finally(() => (document.body.dataset.viewsLoaded = 'true'));
  });
}
