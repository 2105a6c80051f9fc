// Export TXT and Export PDF from the toolbar, with the save dialog scripted; the files read back.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';

let app: App;
let folder: string;
const png1x1 = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC';

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-export-'));
  app = await launchApp({ dialogs: { save: [join(folder, 'script.txt'), join(folder, 'script.pdf')] } });
  await app.clickOn('.home-card.new');
  await app.execute((picture: string) => {
    const s = (window as unknown as { __reelquillTest: { store: { getState(): any } } }).__reelquillTest.store.getState();
    s.updateMetadata({ title: 'Night Train', author: 'A. Writer' });
    s.updateProjectData({ characters: [{ id: '1', name: 'John', photoDataUrl: picture, description: 'A tired man.' }] });
  }, png1x1);
  await app.clickOn('.sidebar-item[data-view="script"]'); // the sample script becomes the project's
  await app.waitFor('the script', () => app.execute(() => document.querySelector('.ProseMirror .scene-heading') !== null || undefined));
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

test('Export TXT writes the script as indented text under the proposed name', async () => {
  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(2)');
  const path = join(folder, 'script.txt');
  await app.waitFor('the text file', () => {
    try {
      return readFileSync(path, 'utf8') || undefined;
    } catch {
      return undefined;
    }
  });
  expect(app.logOf('save_dialog')[0]).toMatchObject({ defaultPath: 'Night Train.txt', filters: [{ name: 'Text File', extensions: ['txt'] }] });
  const lines = readFileSync(path, 'utf8').split('\n');
  expect(lines).toContain('INT. KITCHEN - DAY');
  expect(lines).toContain(' '.repeat(10) + 'JOHN');
  expect(lines.slice(-2)).toEqual(['Created with ReelQuill', '']);
});

test('Export PDF with the chosen sections writes a PDF with the title page, the script and the characters', async () => {
  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(1)');
  const rows = await app.execute<Array<[string, boolean]>>(() =>
    [...document.querySelectorAll('.export-row')].map((r) => [r.textContent ?? '', (r.querySelector('input') as HTMLInputElement).checked]));
  expect(rows).toEqual([
    ['Include Title Page', true], ['Include Script Document', true], ['Include Characters Portfolio', false],
    ['Include Props List', false], ['Include Locations List', false],
  ]);
  await app.clickOn('.export-row:nth-of-type(3) input');
  await app.clickOn('.export-now');
  expect(await app.execute(() => document.querySelector('.export-overlay') === null)).toBe(true);
  const path = join(folder, 'script.pdf');
  await app.waitForLog('the save dialog', (e) => e.kind === 'save_dialog' && e.defaultPath === 'Night Train.pdf');
  const text = await app.waitFor('the PDF', () => {
    try {
      return execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' }) || undefined;
    } catch {
      return undefined;
    }
  });
  const info = execFileSync('pdfinfo', [path], { encoding: 'utf8' });
  expect(info).toMatch(/Pages:\s+3/);
  expect(info).toMatch(/Title:\s+Night Train/);
  for (const expected of ['NIGHT TRAIN', 'A. Writer', 'INT. KITCHEN - DAY', 'CHARACTERS', 'John', 'A tired man.', 'Created with ReelQuill']) {
    expect(text).toContain(expected);
  }
  // The choices stay for the next opening.
  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(1)');
  expect(await app.execute(() => (document.querySelector('.export-row:nth-of-type(3) input') as HTMLInputElement).checked)).toBe(true);
  await app.clickOn('.export-cancel');
});
