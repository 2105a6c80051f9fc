// Opening a record's page from elsewhere in the app: the module's view is shown with the record selected.
import { projectStore } from '../../state/appStore';

export type RecordModule = 'characters' | 'props' | 'locations';

let pending: { module: RecordModule; id: string } | null = null;

export function openRecord(module: RecordModule, id: string): void {
  pending = { module, id };
  projectStore.getState().setCurrentView(module);
}

/** The record asked for in this module's view, once: the view's first selection. */
export function takeOpenedRecord(module: string): { id: unknown } | null {
  if (!pending || pending.module !== module) return null;
  const { id } = pending;
  pending = null;
  return { id };
}
