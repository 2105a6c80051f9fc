import { Suspense, type ReactNode } from 'react';
import { useProjectStore } from '../state/appStore';
import type { ProjectViewId } from '../state/types';
import { Dashboard } from './Dashboard';
import { lazyViews } from './lazyViews';

const { script, breakdown, characters, locations, props, moodboard, checklists, budget, timeline, documents } = lazyViews;

// Each view is created when it becomes current and dropped when another is chosen. All but the dashboard are in
// chunks of their own, usually loaded in the background before they are first chosen.
const views: Record<ProjectViewId, () => ReactNode> = {
  dashboard: () => <Dashboard />,
  script: () => <script.Component />,
  breakdown: () => <breakdown.Component />,
  characters: () => <characters.Component />,
  locations: () => <locations.Component />,
  props: () => <props.Component />,
  moodboard: () => <moodboard.Component />,
  checklists: () => <checklists.Component />,
  budget: () => <budget.Component />,
  timeline: () => <timeline.Component />,
  documents: () => <documents.Component />,
};

export function ViewRouter() {
  const currentView = useProjectStore((s) => s.currentView);
  const view = currentView === 'home' ? undefined : views[currentView];
  // Its own boundary, so a view still on its way leaves the sidebar and toolbar in place.
  return <Suspense fallback={null}>{view?.()}</Suspense>;
}
