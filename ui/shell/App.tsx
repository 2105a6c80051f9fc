import { Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import { ScriptViewHandlersContext, type ScriptViewHandlers } from '../editor/scriptViewHandlers';
import { useProjectStore } from '../state/appStore';
import { BusyNotice } from './BusyNotice';
import { HomeScreen } from './HomeScreen';
import { exportDialog, loadViewsInBackground } from './lazyViews';
import { ProjectLayout } from './ProjectLayout';
import { QuestionDialog } from './QuestionDialog';
import { SettingsDialog } from './SettingsDialog';
import { ShortcutsSheet } from './ShortcutsSheet';
import { useThemeSync } from './theme';
import { TitleBar } from './TitleBar';
import { TestRenderFault } from './testHooks';
import { useProjectFiles } from './useProjectFiles';
import { useSaveSafety } from './useSaveSafety';

const ExportDialog = exportDialog.Component;

export function App() {
  const isHome = useProjectStore((s) => s.currentView === 'home');
  const [exportMenuOpen, setExportMenuOpen] = useState(false);
  const [exportDialogOpen, setExportDialogOpen] = useState(false);
  // Mounted from its first opening on (so it keeps its choices between openings); its code is not needed before.
  const [exportDialogUsed, setExportDialogUsed] = useState(false);
  if (exportDialogOpen && !exportDialogUsed) setExportDialogUsed(true);
  // The element type under the script editor's cursor, as the editor last reported it.
  const [currentFormat, setCurrentFormat] = useState('sceneHeading');
  const updateScriptContent = useProjectStore((s) => s.updateScriptContent);
  const scriptHandlers = useMemo<ScriptViewHandlers>(
    () => ({ onUpdate: (document) => updateScriptContent(document), onFormatChange: setCurrentFormat }),
    [updateScriptContent],
  );
  const openExportDialog = useCallback(() => setExportDialogOpen(true), []);
  useThemeSync();
  useProjectFiles();
  useSaveSafety();

  useEffect(() => {
    performance.mark('app-mounted');
    document.body.dataset.ready = 'true';
    document.body.dataset.viewsLoaded = 'false';
    loadViewsInBackground();
  }, []);

  // Ctrl+Shift+E: the export dialog, where a project is open.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || !event.shiftKey || event.altKey || event.key.toLowerCase() !== 'e') return;
      if (event.defaultPrevented || isHome) return;
      event.preventDefault();
      setExportDialogOpen(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [isHome]);

  return (
    <div className="app">
      <TitleBar />
      <BusyNotice />
      {isHome ? (
        <HomeScreen />
      ) : (
        <ScriptViewHandlersContext.Provider value={scriptHandlers}>
          <ProjectLayout
            currentFormat={currentFormat}
            exportMenuOpen={exportMenuOpen}
            setExportMenuOpen={setExportMenuOpen}
            openExportDialog={openExportDialog}
          />
        </ScriptViewHandlersContext.Provider>
      )}
      <SettingsDialog />
      <ShortcutsSheet />
      {exportDialogUsed && (
        <Suspense fallback={null}>
          <ExportDialog isOpen={exportDialogOpen} onClose={() => setExportDialogOpen(false)} />
        </Suspense>
      )}
      <QuestionDialog />
      <TestRenderFault />
    </div>
  );
}
