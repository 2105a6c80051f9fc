import { Clock, FolderOpen, Plus, Settings, X } from 'lucide-react';
import { useState } from 'react';
import { openDialog } from '../host/client';
import { useProjectStore } from '../state/appStore';
import { projectCommands } from '../state/projectCommands';
import { openFilters } from '../state/scriptImport';
import { readRecentProjects, removeRecentProject, type RecentProject } from '../state/recentProjects';
import './HomeScreen.css';

export const openProjectEvent = 'reelquill-open-project';

function requestOpen(path: string): void {
  window.dispatchEvent(new CustomEvent(openProjectEvent, { detail: { path } }));
}

async function chooseAndOpen(): Promise<void> {
  try {
    const path = await openDialog({ filters: openFilters });
    if (path) requestOpen(path);
  } catch (error) {
    console.error('Failed to open the file dialog', error);
  }
}

export function HomeScreen() {
  const setSettingsOpen = useProjectStore((s) => s.setSettingsOpen);
  // Read once each time the screen is shown.
  const [recent, setRecent] = useState<RecentProject[]>(() => readRecentProjects(window.localStorage));

  return (
    <div className="home-screen">
      <div className="home-column">
        <header className="home-header">
          <div className="home-brand">
            <img className="home-logo" src="/logo.png" alt="ReelQuill Logo" draggable={false} />
            <div>
              <h1>ReelQuill</h1>
              <div className="home-byline">by Kestrovo DEV</div>
            </div>
          </div>
          <button className="icon-button" title="Global Settings" aria-label="Global Settings" onClick={() => setSettingsOpen(true)}>
            <Settings size={20} />
          </button>
        </header>

        <div className="home-cards">
          <button className="stat-card home-card new" onClick={() => void projectCommands.newProject()}>
            <span className="home-card-icon new"><Plus size={28} /></span>
            <span className="home-card-title">New Project</span>
            <span className="home-card-text">Start a blank screenplay workspace</span>
          </button>
          <button className="stat-card home-card open" onClick={() => void chooseAndOpen()}>
            <span className="home-card-icon open"><FolderOpen size={28} /></span>
            <span className="home-card-title">Open Project</span>
            <span className="home-card-text">Load a project, or a .fountain or .fdx screenplay</span>
          </button>
        </div>

        <h2 className="home-recent-heading"><Clock size={20} />Recent Projects</h2>
        {recent.length === 0 ? (
          <div className="home-recent-empty">No recent projects found. Create or open one to get started!</div>
        ) : (
          <div className="home-recent-list">
            {recent.map((entry) => (
              <div key={entry.path} className="home-recent-row" role="button" tabIndex={0}
                onClick={() => requestOpen(entry.path)}
                onKeyDown={(e) => e.key === 'Enter' && requestOpen(entry.path)}>
                <div className="home-recent-text">
                  <div className="home-recent-title">{String(entry.title ?? '')}</div>
                  <div className="home-recent-path">{entry.path}</div>
                </div>
                <button className="icon-button home-recent-remove" title="Remove from Recent Projects"
                  aria-label="Remove from Recent Projects"
                  onClick={(e) => {
                    e.stopPropagation();
                    setRecent(removeRecentProject(window.localStorage, recent, entry.path));
                  }}>
                  <X size={18} />
                </button>
              </div>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
