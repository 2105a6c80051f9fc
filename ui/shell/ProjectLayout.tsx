import type { ComponentProps } from 'react';
import { SceneNavigator, useNavigatorOpen, useNavigatorShortcut } from '../editor/navigator/SceneNavigator';
import { useProjectStore } from '../state/appStore';
import { Sidebar } from './Sidebar';
import { Toolbar } from './Toolbar';
import { ViewRouter } from './ViewRouter';
import './ProjectLayout.css';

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
          {isScript && navigatorOpen && <SceneNavigator />}
        </div>
      </main>
    </div>
  );
}
