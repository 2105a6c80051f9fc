// The first view of an open project: its descriptive fields and four counts leading to their views.
import { FileText, MapPin, Package, Users, type LucideIcon } from 'lucide-react';
import { useMemo } from 'react';
import { useProjectStore } from '../state/appStore';
import type { ProjectState } from '../state/store';
import type { ProjectMetadata, ProjectViewId } from '../state/types';
import { EarlierVersions } from './EarlierVersions';
import { estimatePages } from './pageEstimate';
import { useStandardPageCount } from './useStandardPageCount';
import './Dashboard.css';

type TextField = 'title' | 'genre' | 'duration' | 'language';

// Metadata of the wrong type, or a field that is not text, shows as empty until the user types.
const selectText = (field: TextField) => (s: ProjectState): string => {
  const metadata: unknown = s.projectData.metadata;
  const value = typeof metadata === 'object' && metadata !== null ? (metadata as Record<string, unknown>)[field] : undefined;
  return typeof value === 'string' ? value : '';
};

const selectCount = (key: 'characters' | 'locations' | 'props') => (s: ProjectState): number => {
  const list: unknown = s.projectData[key];
  return Array.isArray(list) ? list.length : 0;
};

const selectors = {
  title: selectText('title'),
  genre: selectText('genre'),
  duration: selectText('duration'),
  language: selectText('language'),
  characters: selectCount('characters'),
  locations: selectCount('locations'),
  props: selectCount('props'),
  script: (s: ProjectState) => s.projectData.scriptContent,
  metadata: (s: ProjectState) => s.projectData.metadata,
  updateMetadata: (s: ProjectState) => s.updateMetadata,
  setCurrentView: (s: ProjectState) => s.setCurrentView,
};

function MetadataField({ field, label, placeholder }: { field: TextField; label: string; placeholder: string }) {
  const value = useProjectStore(selectors[field]);
  const updateMetadata = useProjectStore(selectors.updateMetadata);
  return (
    <label className="dashboard-field">
      <span>{label}</span>
      <input dir="auto" className="dashboard-input" type="text" value={value} placeholder={placeholder}
        onChange={(e) => updateMetadata({ [field]: e.target.value } as Partial<ProjectMetadata>)} />
    </label>
  );
}

interface StatCardProps {
  icon: LucideIcon;
  value: number;
  label: string;
  onClick(): void;
}

export function StatCard({ icon: Icon, value, label, onClick }: StatCardProps) {
  return (
    <button className="stat-card dashboard-card" onClick={onClick}>
      <span className="dashboard-card-icon"><Icon size={24} /></span>
      <span className="dashboard-card-text">
        <span className="dashboard-card-value">{value}</span>
        <span className="dashboard-card-label">{label}</span>
      </span>
    </button>
  );
}

export function Dashboard() {
  const title = useProjectStore(selectors.title);
  const script = useProjectStore(selectors.script);
  const characters = useProjectStore(selectors.characters);
  const locations = useProjectStore(selectors.locations);
  const props = useProjectStore(selectors.props);
  const updateMetadata = useProjectStore(selectors.updateMetadata);
  const setCurrentView = useProjectStore(selectors.setCurrentView);
  const metadata = useProjectStore(selectors.metadata);
  const estimate = useMemo(() => estimatePages(script), [script]);
  // In the Standard layout the page layout engine counts; its first answer takes a moment.
  const pages = useStandardPageCount(script, metadata) ?? estimate;
  const go = (view: ProjectViewId) => () => setCurrentView(view);

  return (
    <div className="dashboard">
      <header className="dashboard-header">
        <div className="dashboard-header-fields">
          <input dir="auto" className="dashboard-title" type="text" value={title} placeholder="Project Title" aria-label="Project Title"
            onChange={(e) => updateMetadata({ title: e.target.value })} />
          <div className="dashboard-fields">
            <MetadataField field="genre" label="Genre" placeholder="e.g. Sci-Fi, Drama" />
            <MetadataField field="duration" label="Est. Duration" placeholder="e.g. 120 mins" />
            <MetadataField field="language" label="Language" placeholder="e.g. English" />
          </div>
        </div>
        <button className="dashboard-continue" onClick={go('script')}>Continue Writing</button>
      </header>
      <h2 className="dashboard-overview">Project Overview</h2>
      <div className="dashboard-cards">
        <StatCard icon={FileText} value={pages} label="Pages" onClick={go('script')} />
        <StatCard icon={Users} value={characters} label="Characters" onClick={go('characters')} />
        <StatCard icon={MapPin} value={locations} label="Locations" onClick={go('locations')} />
        <StatCard icon={Package} value={props} label="Props" onClick={go('props')} />
      </div>
      <EarlierVersions />
    </div>
  );
}
