// The step most app benchmarks start with: a new project holding a generated script, shown in the Script view
// once every block of it is in the editor.
import { type App, launchApp } from '../tests/e2e/harness/app';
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

// A new app (`binary`, or the test build) holding a new project with `script` in `layout`, the Script view not shown yet.
export async function launchWithScript(script: ReturnType<typeof generateScript>, layout: string, binary?: string): Promise<App> {
  const app = await launchApp(binary ? { binary } : {});
  await app.session.setTimeouts({ script: 300_000 });
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown, pageLayout: string) => {
    const s = (window as unknown as { __reelquillTest: { store: { getState(): any } } }).__reelquillTest.store.getState();
    s.updateScriptContent(doc);
    if (pageLayout === 'standard') s.updateMetadata({ pageLayout });
  }, script, layout);
  return app;
}
