// The step most app benchmarks start with: a new project holding a generated script, shown in the Script view
// once every block of it is in the editor.
import type { App } from '../tests/e2e/harness/app';
import type { generateScript } from './scriptGenerator';

export async function showGeneratedScript(app: App, script: ReturnType<typeof generateScript>): Promise<void> {
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown) => (window as any).__reelquillTest.store.getState().updateScriptContent(doc), script);
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor(
    'the long script',
    () => app.execute((n: number) => document.querySelectorAll('.ProseMirror > *').length >= n || undefined, script.content!.length),
    120_000,
  );
}
