// A line the editor turned into a list item, typed through the keyboard, is in both exports.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';

let app: App;
let folder: string;
const line = 'She grabs the key.';
// xdotool's name of the key that types a character.
const key = (c: string) => ({ ' ': 'space', '.': 'period' })[c] ?? c;

const readOrNothing = (read: () => string) => {
  try {
    return read() || undefined;
  } catch {
    return undefined;
  }
};

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-export-lists-'));
  app = await launchApp({ dialogs: { save: [join(folder, 'script.txt'), join(folder, 'script.pdf')] } });
  await app.clickOn('.home-card.new');
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor('the script', () => app.execute(() => document.querySelector('.ProseMirror .action') !== null || undefined));
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

test('an action, Enter and "1. She grabs the key." typed as a writer would becomes a list item that both exports print', async () => {
  await app.clickOn('.ProseMirror .action');
  await app.keyboard('ctrl+End');
  await app.execute(() => window.dispatchEvent(new CustomEvent('reelquill-change-format', { detail: 'action' })));
  await app.keyboard(...[...'He waits.'].map(key), 'Return', ...[...`1. ${line}`].map(key));
  // The markup input rule has made an ordered list of the line: it is not an element of its own.
  const listed = await app.waitFor('the list item', () =>
    app.execute(() => document.querySelector('.ProseMirror ol > li')?.textContent || undefined));
  expect(listed).toBe(line);

  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(2)');
  const txt = await app.waitFor('the text file', () => readOrNothing(() => readFileSync(join(folder, 'script.txt'), 'utf8')));
  expect(txt.split('\n')).toContain(`1. ${line}`);

  await app.clickOn('[aria-label="Export Options"]');
  await app.clickOn('.export-menu button:nth-of-type(1)');
  await app.clickOn('.export-now');
  const pdf = join(folder, 'script.pdf');
  const text = await app.waitFor('the PDF', () => readOrNothing(() => execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' })));
  expect(text.split('\n')).toContain(`1. ${line}`);
  expect(text).toContain('He waits.');
});
