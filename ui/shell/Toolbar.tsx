import { FolderOpen, ListTree, Moon, Save, Settings, Sun } from 'lucide-react';
import { navigatorOpen } from '../editor/navigator/navigatorSettings';
import { useProjectStore } from '../state/appStore';
import { projectCommands } from '../state/projectCommands';
import { ExportMenu } from './ExportMenu';
import { FormatSelect } from './FormatSelect';
import { themeOf } from './theme';
import './Toolbar.css';

interface Props {
  currentFormat: string;
  exportMenuOpen: boolean;
  setExportMenuOpen(open: boolean): void;
  openExportDialog(): void;
}

export function Toolbar({ currentFormat, exportMenuOpen, setExportMenuOpen, openExportDialog }: Props) {
  const title = useProjectStore((s) => s.projectData.metadata?.title);
  const isDirty = useProjectStore((s) => s.isDirty);
  const isScript = useProjectStore((s) => s.currentView === 'script');
  const theme = useProjectStore((s) => themeOf(s.globalSettings));
  const setGlobalSettings = useProjectStore((s) => s.setGlobalSettings);
  const setSettingsOpen = useProjectStore((s) => s.setSettingsOpen);
  const showsNavigator = useProjectStore((s) => navigatorOpen(s.globalSettings));

  return (
    <div className="toolbar">
      <button className="icon-button" title="Open Project" aria-label="Open Project" onClick={() => projectCommands.openProject()}>
        <FolderOpen size={18} />
      </button>
      <button className="icon-button" title="Save Project" aria-label="Save Project" onClick={() => projectCommands.saveProject()}>
        <Save size={18} />
      </button>
      <div className="toolbar-center">
        <span className="toolbar-title">
          {title || 'Untitled'}
          {isDirty ? ' *' : ''}
        </span>
        {isScript && <FormatSelect value={currentFormat} />}
      </div>
      <ExportMenu
        open={exportMenuOpen}
        onToggle={() => setExportMenuOpen(!exportMenuOpen)}
        onClose={() => setExportMenuOpen(false)}
        onExportPdf={() => {
          setExportMenuOpen(false);
          openExportDialog();
        }}
        onExportTxt={() => {
          setExportMenuOpen(false);
          void projectCommands.exportTxt();
        }}
        onExportFountain={() => {
          setExportMenuOpen(false);
          void projectCommands.exportFountain();
        }}
        onExportFdx={() => {
          setExportMenuOpen(false);
          void projectCommands.exportFdx();
        }}
      />
      {isScript && (
        <button className={showsNavigator ? 'icon-button active' : 'icon-button'} title="Scene Navigator (Ctrl+Shift+O)"
          aria-label="Scene Navigator" aria-pressed={showsNavigator}
          onClick={() => setGlobalSettings({ sceneNavigatorOpen: !showsNavigator })}>
          <ListTree size={18} />
        </button>
      )}
      <button className="icon-button" title="Toggle Theme" aria-label="Toggle Theme"
        onClick={() => setGlobalSettings({ theme: theme === 'light' ? 'dark' : 'light' })}>
        {theme === 'light' ? <Moon size={18} /> : <Sun size={18} />}
      </button>
      <button className="icon-button" title="Settings" aria-label="Settings" onClick={() => setSettingsOpen(true)}>
        <Settings size={18} />
      </button>
    </div>
  );
}
