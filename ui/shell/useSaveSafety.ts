import { useEffect } from 'react';
import * as host from '../host/client';
import { projectStore } from '../state/appStore';
import { projectCommands } from '../state/projectCommands';
import { startRecoveryJournal } from '../state/recoveryJournal';

// The recovery journal of the open project for the window's whole life, and at start the offer to recover
// the work of a window that did not close normally.
export function useSaveSafety(): void {
  useEffect(() => startRecoveryJournal(projectStore, host), []);
  useEffect(() => void projectCommands.offerRecovery(), []);
}
