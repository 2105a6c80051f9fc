import { FilePlus, Settings } from 'lucide-react';
import { useProjectStore } from '../state/appStore';
import { createNewProject } from '../state/newProject';
import './HomeArea.css';

// The start screen's place in the layout.
export function HomeArea() {
  const setSettingsOpen = useProjectStore((s) => s.setSettingsOpen);
  return (
    <div className="home-area">
      <img className="home-area-logo" src="/logo.png" alt="Logo" />
      <h1>ReelQuill</h1>
      <div className="home-area-actions">
        <button className="stat-card home-area-card" onClick={createNewProject}>
          <FilePlus size={20} />
          New Project
        </button>
        <button className="stat-card home-area-card" onClick={() => setSettingsOpen(true)}>
          <Settings size={20} />
          Global Settings
        </button>
      </div>
    </div>
  );
}
