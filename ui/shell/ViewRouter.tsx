import type { ReactNode } from 'react';
import { ScriptView } from '../editor/ScriptView';
import { CharactersView } from '../modules/characters/CharactersView';
import { LocationsView } from '../modules/locations/LocationsView';
import { PropsView } from '../modules/props/PropsView';
import { useProjectStore } from '../state/appStore';
import type { ProjectViewId } from '../state/types';
import { Dashboard } from './Dashboard';

// Each view is created when it becomes current and dropped when another is chosen.
const views: Record<ProjectViewId, () => ReactNode> = {
  dashboard: () => <Dashboard />,
  script: () => <ScriptView />,
  characters: () => <CharactersView />,
  locations: () => <LocationsView />,
  props: () => <PropsView />,
  moodboard: () => <ViewPlaceholder id="moodboard" />,
  checklists: () => <ViewPlaceholder id="checklists" />,
  budget: () => <ViewPlaceholder id="budget" />,
  timeline: () => <ViewPlaceholder id="timeline" />,
  documents: () => <ViewPlaceholder id="documents" />,
};

// Stands in for a view that is not built yet.
function ViewPlaceholder({ id }: { id: ProjectViewId }) {
  return <div className="view-placeholder" data-view={id} />;
}

export function ViewRouter() {
  const currentView = useProjectStore((s) => s.currentView);
  const view = currentView === 'home' ? undefined : views[currentView];
  return <>{view?.()}</>;
}
