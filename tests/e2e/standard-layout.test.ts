// The Standard page layout chosen in the export dialog: the project's metadata takes it, both exports
// and the dashboard's page count follow it, and the three agree on the number of pages.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { choose, storeView } from './harness/views';

let app: App;
let folder: string;

const block = (type: string, text: string) => ({ type, content: [{ type: 'text', text }] });

// Twelve scenes of action and speech, with short exchanges: more pages than its words would make, so
// the dashboard's count can only be the layout's.
function script() {
  const content = [];
  for (let scene = 1; scene <= 12; scene++) {
    content.push(block('sceneHeading', `int. station platform ${scene} - night`));
    content.push(block('action', 'The last train pulls in. Steam rolls across the tiles and the few people left on the platform step back from the edge. '.repeat(2)));
    content.push(block('character', 'anna'));
    content.push(block('parenthetical', '(quietly)'));
    content.push(block('dialogue', 'I waited for you all night. The clock stopped twice. Nobody came to wind it. '.repeat(3)));
    for (let line = 0; line < 8; line++) content.push(block('character', line % 2 ? 'anna' : 'ben'), block('dialogue', 'Yes.'));
    content.push(block('transition', 'CUT TO:'));
  }
  return { type: 'doc', content };
}

const fileText = (path: string) => {
  try {
    return readFileSync(path, 'latin1') || undefined;
  } catch {
    return undefined;
  }
};

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-standard-'));
  app = await launchApp({ dialogs: { save: [join(folder, 'script.pdf'), join(folder, 'script.txt')] } });
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown) => {
    const s = (window as any).__reelquillTest.store.getState();
    s.updateMetadata({ title: 'Night Train' });
    s.updateScriptContent(doc);
    s.setIsDirty(false);
  }, script());
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

test('Standard on US Letter from the export dialog: the PDF, the text and the dashboard count the same pages', async () => {
  const before = await storeView(app);
  expect(before.data.metadata.pageLayout).toBeUndefined();

  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(1)');
  expect(await app.execute(() => document.querySelectorAll('.export-field').length)).toBe(1);
  await choose(app, await app.find('.export-field select'), 'standard');
  await app.waitFor('the paper choice', () => app.execute(() => document.querySelectorAll('.export-field').length === 2 || undefined));
  await choose(app, await app.find('.export-field:nth-of-type(2) select'), 'letter');
  const chosen = await storeView(app);
  expect(chosen.dirty).toBe(true);
  expect(chosen.data.metadata).toMatchObject({ title: 'Night Train', pageLayout: 'standard', paperSize: 'letter' });

  await app.clickOn('.export-now');
  const pdf = join(folder, 'script.pdf');
  await app.waitFor('the PDF', () => fileText(pdf)?.includes('%%EOF') || undefined);
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  expect(info).toMatch(/Page size:\s+612 x 792 pts/);
  const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
  // The title page is ticked by default and is not counted.
  const scriptPages = pages - 1;
  const words = JSON.stringify(script()).match(/"text":"[^"]*"/g)!.join(' ').split(/\s+/).length;
  expect(scriptPages).toBeGreaterThan(Math.ceil(words / 250));

  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(2)');
  const txt = join(folder, 'script.txt');
  const text = await app.waitFor('the text file', () => fileText(txt));
  expect(text.split('\f')).toHaveLength(scriptPages);
  expect(text).toContain(`\n${' '.repeat(37)}ANNA\n`);
  expect(text).toContain("ANNA (CONT'D)");

  await app.clickOn('.sidebar-item[data-view="dashboard"]');
  const card = () =>
    app.execute(() => [...document.querySelectorAll('.stat-card')].find((c) => c.textContent?.includes('Pages'))?.querySelector('.dashboard-card-value')?.textContent);
  await app.waitFor('the Standard page count', async () => ((await card()) === String(scriptPages) ? true : undefined));
});
