import { createContext } from 'react';
import type { ScriptDocument } from './document/storedJson';

// What App does with the editor's reports; provided by App, so the views between need not pass it along.
// Kept apart from ScriptView so the shell can provide it without loading the editor.
export interface ScriptViewHandlers {
  onUpdate(document: ScriptDocument): void;
  onFormatChange(type: string): void;
}

export const ScriptViewHandlersContext = createContext<ScriptViewHandlers>({
  onUpdate: () => {},
  onFormatChange: () => {},
});
