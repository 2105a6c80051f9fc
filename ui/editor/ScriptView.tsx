// The "script" view: the title page sheet above the screenplay editor.
import { createContext, useContext } from 'react';
import { useProjectStore } from '../state/appStore';
import type { ProjectState } from '../state/store';
import type { ScriptDocument } from './document/storedJson';
import { ScriptEditor } from './ScriptEditor';
import { TitlePage } from './titlePage/TitlePage';
import './ScriptView.css';

// What App does with the editor's reports; provided by App, so the views between need not pass it along.
export interface ScriptViewHandlers {
  onUpdate(document: ScriptDocument): void;
  onFormatChange(type: string): void;
}

export const ScriptViewHandlersContext = createContext<ScriptViewHandlers>({
  onUpdate: () => {},
  onFormatChange: () => {},
});

const selectScriptContent = (state: ProjectState) => state.projectData.scriptContent;

export function ScriptView() {
  const scriptContent = useProjectStore(selectScriptContent);
  const { onUpdate, onFormatChange } = useContext(ScriptViewHandlersContext);
  return (
    <div className="script-view">
      <TitlePage />
      <ScriptEditor initialContent={scriptContent} onUpdate={onUpdate} onFormatChange={onFormatChange} />
    </div>
  );
}
