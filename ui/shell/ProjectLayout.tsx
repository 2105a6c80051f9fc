import { Suspense, type ComponentProps } from 'react';
import { useNavigatorOpen, useNavigatorShortcut } from '../editor/navigator/navigatorHooks';
import { useProjectStore } from '../state/appStore';
import { Sidebar } from './Sidebar';
import { sceneNavigator } from './lazyViews';
import { Toolbar } from './Toolbar';
import { ViewRouter } from './ViewRouter';
import './ProjectLayout.css';

const SceneNavigator = sceneNavigator.Component;

export function ProjectLayout(toolbar: ComponentProps<typeof Toolbar>) {
  const isScript = useProjectStore((s) => s.currentView === 'script');
  const navigatorOpen = useNavigatorOpen();
  useNavigatorShortcut(isScript);
  return (
    <div className="project-layout">
      <Sidebar />
      <main className="main-content">
        <Toolbar {...toolbar} />
        <div className="content-row">
          <div className="content-area">
            <ViewRouter />
          </div>
          {/* Beside the scrolling script, so the list stays in place as the script scrolls. */}
          {isScript && navigatorOpen && (
            <Suspense fallback={null}>
              <SceneNavigator />
            </Suspense>
          )}
        </div>
      </main>
    </div>
  );
}
