import type { ReactNode } from 'react';
import { BreakdownView } from '../breakdown/BreakdownView';
import { ScriptView } from '../editor/ScriptView';
import { BudgetView } from '../modules/budget/BudgetView';
import { CharactersView } from '../modules/characters/CharactersView';
import { ChecklistsView } from '../modules/checklists/ChecklistsView';
import { DocumentsView } from '../modules/documents/DocumentsView';
import { LocationsView } from '../modules/locations/LocationsView';
import { MoodBoardView } from '../modules/moodboard/MoodBoardView';
import { PropsView } from '../modules/props/PropsView';
import { TimelineView } from '../modules/timeline/TimelineView';
import { useProjectStore } from '../state/appStore';
import type { ProjectViewId } from '../state/types';
import { Dashboard } from './Dashboard';

// Each view is created when it becomes current and dropped when another is chosen.
const views: Record<ProjectViewId, () => ReactNode> = {
  dashboard: () => <Dashboard />,
  script: () => <ScriptView />,
  breakdown: () => <BreakdownView />,
  characters: () => <CharactersView />,
  locations: () => <LocationsView />,
  props: () => <PropsView />,
  moodboard: () => <MoodBoardView />,
  checklists: () => <ChecklistsView />,
  budget: () => <BudgetView />,
  timeline: () => <TimelineView />,
  documents: () => <DocumentsView />,
};

export function ViewRouter() {
  const currentView = useProjectStore((s) => s.currentView);
  const view = currentView === 'home' ? undefined : views[currentView];
  return <>{view?.()}</>;
}
