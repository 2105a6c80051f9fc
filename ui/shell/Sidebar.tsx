import { FolderOpen } from 'lucide-react';
import { useProjectStore } from '../state/appStore';
import { navigationItems } from './navigation';
import './Sidebar.css';

export function Sidebar() {
  const currentView = useProjectStore((s) => s.currentView);
  const setCurrentView = useProjectStore((s) => s.setCurrentView);
  return (
    <nav className="sidebar">
      {/* Leaves the project loaded, path and unsaved changes included. */}
      <button className="sidebar-close" onClick={() => setCurrentView('home')}>
        <FolderOpen size={16} />
        Close Project
      </button>
      {navigationItems.map(({ id, label, icon: Icon }) => (
        <button key={id} className={`sidebar-item${id === currentView ? ' active' : ''}`} data-view={id}
          onClick={() => setCurrentView(id)}>
          <Icon size={16} />
          {label}
        </button>
      ))}
    </nav>
  );
}
