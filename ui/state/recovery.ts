// After a crash or a kill: the unsaved work of windows that did not close normally, offered at start.
// Recovered work opens marked unsaved, with the path it had.
import type * as client from '../host/client';
import { mayDiscardEdits, parseProjectText, type ProjectFileContext } from './projectFiles';
import type { Ask } from './questions';
import type { ProjectData } from './types';

export interface RecoveryHost {
  recoveryList: typeof client.recoveryList;
  recoverJournal: typeof client.recoverJournal;
  discardRecovery: typeof client.discardRecovery;
}

export function recoveryQuestion(work: client.RecoverableWork): { title: string; text: string } {
  return {
    title: `Recover unsaved work from ${new Date(work.time).toLocaleString()}?`,
    text: `“${work.title}” (${work.path ?? 'never saved'})`,
  };
}

// Offers each journal, newest first, until one is recovered (a window holds one project); "Not Now" keeps
// a journal for the next start, "Discard" removes it.
export async function offerRecovery(context: ProjectFileContext & { ask: Ask }, host: RecoveryHost): Promise<void> {
  const { store } = context;
  try {
    for (const work of await host.recoveryList()) {
      const answer = await context.ask({
        ...recoveryQuestion(work),
        choices: [
          { id: 'discard', label: 'Discard' },
          { id: 'later', label: 'Not Now' },
          { id: 'recover', label: 'Recover', primary: true },
        ],
        dismissId: 'later',
      });
      if (answer === 'discard') await host.discardRecovery(work.id);
      if (answer !== 'recover') continue;
      if (!(await mayDiscardEdits(context, 'Recover the unsaved work'))) return;
      const { record } = parseProjectText(await host.recoverJournal(work.id));
      const state = store.getState();
      state.setProjectPath(work.path);
      state.setProjectData(record as ProjectData);
      store.getState().setIsDirty(true);
      store.getState().setCurrentView('script');
      return;
    }
  } catch (error) {
    console.error('Failed to recover unsaved work', error);
    await context.host.message(`Failed to recover unsaved work: ${error instanceof Error ? error.message : String(error)}`)
      .catch(() => undefined);
  }
}
