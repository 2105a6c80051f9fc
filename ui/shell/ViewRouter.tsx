import type { ReactNode } from 'react';
import { useProjectStore } from '../state/appStore';
import type { ProjectViewId } from '../state/types';

// Each view is created when it becomes current and dropped when another is chosen.
const views: Record<ProjectViewId, () => ReactNode> = {
  dashboard: () => <ViewPlaceholder id="dashboard" />,
  script: () => <ViewPlaceholder id="script" />,
  characters: () => <ViewPlaceholder id="characters" />,
  locations: () => <ViewPlaceholder id="locations" />,
  props: () => <ViewPlaceholder id="props" />,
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
