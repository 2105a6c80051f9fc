// Projects saved to and opened from .reelquill files in the real app, with the dialogs scripted.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';

type TestWindow = { __reelquillTest: { store: { getState(): Record<string, any> } } };
type StoreView = { view: string; path: string | null; dirty: boolean; title: unknown; script: unknown };
const state = (app: App) =>
  app.execute<StoreView>(() => {
    const s = (window as unknown as TestWindow).__reelquillTest.store.getState();
    return { view: s.currentView, path: s.projectPath, dirty: s.isDirty, title: s.projectData?.metadata?.title, script: s.projectData?.scriptContent };
  });

// How many projects have been installed so far: a reload counts even when the text is the same.
const loads = (app: App) =>
  app.execute<number>(() => (window as unknown as TestWindow).__reelquillTest.store.getState().projectGeneration);
const question = (action: string) => `You have unsaved changes. ${action} and discard them?`;
const reload = question('Reload the project from its file');
const questions = (app: App) => app.logOf('confirm').map((e) => [e.text, e.answer]);
// Waits until `count` questions were answered, then until what the answer started has run.
async function answered(app: App, count: number): Promise<void> {
  await app.waitFor(`question ${count}`, () => app.logOf('confirm').length >= count || undefined);
  await app.settle();
}

// Python's zipfile: an archive reader independent of ours.
function inspectArchive(path: string) {
  const out = execFileSync('python3', ['-c', `
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
infos = z.infolist()
text = z.read('project.json').decode('utf-8')
print(json.dumps({"names": [i.filename for i in infos], "methods": [i.compress_type for i in infos],
                  "comment": z.comment.decode(), "keys": list(json.loads(text).keys()), "compact": text == json.dumps(json.loads(text), separators=(",", ":"), ensure_ascii=False),
                  "title": json.loads(text)["metadata"]["title"]}))`, path], { encoding: 'utf8' });
  return JSON.parse(out);
}

let folder: string;
beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-projects-'));
});
afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe('save, then reopen from the recent list', () => {
  let app: App;
  let path: string;
  beforeAll(async () => {
    path = join(folder, 'Night Train.reelquill');
    const other = join(folder, 'Other.reelquill');
    writeFileSync(other, JSON.stringify({ version: 2, metadata: { title: 'Other' } }));
    app = await launchApp({ dialogs: { save: [path], open: [other, path], confirm: [false, true, false, false, false, true] } });
  });
  afterAll(() => app?.close());

  test('New Project, a title, Ctrl+S: the scripted save dialog picks the file, written as a standard archive', async () => {
    await app.clickOn('.home-card.new');
    await app.sendKeys(await app.find('.dashboard-title'), ' — Draft');
    await app.keyboard('ctrl+s');
    await app.waitForLog('the saved message', (e) => e.kind === 'message');
    expect(app.logOf('save_dialog')).toEqual([
      { kind: 'save_dialog', filters: [{ name: 'ReelQuill Project', extensions: ['reelquill'] }], defaultPath: '' },
    ]);
    expect(app.logOf('message').map((e) => e.text)).toEqual(['Project saved successfully!']);
    expect(await state(app)).toMatchObject({ path, dirty: false });
    expect(await app.execute(() => document.querySelector('.toolbar-title')?.textContent)).toBe('Untitled Project — Draft');

    const archive = inspectArchive(path);
    expect(archive).toMatchObject({ names: ['project.json'], methods: [8], comment: '', compact: true, title: 'Untitled Project — Draft' });
    expect(archive.keys).toEqual(['version', 'metadata', 'scriptContent', 'scenes', 'characters', 'locations', 'props',
      'moodboard', 'checklists', 'budget', 'timeline', 'documents']);
  });

  // Regression: reopening from the recent list dropped unsaved edits without a word.
  test('the home screen lists it; reopening with unsaved edits asks first: Cancel keeps them, OK reads the file again', async () => {
    await app.sendKeys(await app.find('.dashboard-title'), ' (unsaved)');
    await app.clickOn('.sidebar-close');
    const rows = await app.execute<unknown[]>(() => [...document.querySelectorAll('.home-recent-row')].map((r) => [
      r.querySelector('.home-recent-title')?.textContent, r.querySelector('.home-recent-path')?.textContent]));
    expect(rows).toEqual([['Untitled Project — Draft', path]]);
    const generation = await loads(app);

    await app.clickOn('.home-recent-row');
    await answered(app, 1);
    expect(await state(app)).toMatchObject({ view: 'home', path, dirty: true, title: 'Untitled Project — Draft (unsaved)' });
    expect(await loads(app)).toBe(generation);

    await app.clickOn('.home-recent-row');
    await app.waitFor('the dashboard', async () => (await state(app)).view === 'dashboard' || undefined);
    expect(await state(app)).toMatchObject({ path, dirty: false, title: 'Untitled Project — Draft' });
    expect(questions(app)).toEqual([[reload, false], [reload, true]]);
  });

  test('Open Project and New Project ask the same way; Cancel keeps the edits', async () => {
    await app.sendKeys(await app.find('.dashboard-title'), ' v2');
    await app.clickOn('[aria-label="Open Project"]'); // the scripted dialog picks another file
    await answered(app, 3);
    await app.clickOn('.sidebar-close');
    await app.clickOn('.home-card.open'); // the home screen's own dialog: the same file again
    await answered(app, 4);
    await app.clickOn('.home-card.new');
    await answered(app, 5);
    expect(await state(app)).toMatchObject({ view: 'home', path, dirty: true, title: 'Untitled Project — Draft v2' });

    await app.clickOn('.home-card.new');
    await app.waitFor('the new project', async () => (await state(app)).view === 'dashboard' || undefined);
    expect(await state(app)).toMatchObject({ path: null, dirty: false, title: 'Untitled Project' });
    expect(questions(app).slice(2)).toEqual([
      [question('Open another project'), false],
      [question('Reload the project from its file'), false],
      [question('Start a new project'), false],
      [question('Start a new project'), true],
    ]);
    expect(app.logOf('open_dialog')).toHaveLength(2);
  });
});

test('a project named on the command line opens at start', async () => {
  const path = join(folder, 'From Args.REELQUILL');
  writeFileSync(path, JSON.stringify({ version: 2, metadata: { title: 'From the arguments' }, characters: [], extra: 1 }));
  const app = await launchApp({ args: ['--flag', path] });
  try {
    await app.waitFor('the project', async () => (await state(app)).view === 'dashboard' || undefined);
    expect(await state(app)).toMatchObject({ path, dirty: false, title: 'From the arguments' });
  } finally {
    await app.close();
  }
});

describe('opening other files', () => {
  let app: App;
  const older = () => join(folder, 'older.reelquill');
  const broken = () => join(folder, 'broken.reelquill');
  beforeAll(async () => {
    writeFileSync(older(), JSON.stringify({ title: 'Old', content: '<p class="action">From an older version.</p>' }));
    writeFileSync(broken(), Buffer.from('PK\u0003\u0004 this is no archive'));
    app = await launchApp({ dialogs: { open: [older(), broken()], confirm: [true] } });
    await app.clickOn('.home-card.new');
    await app.sendKeys(await app.find('.dashboard-title'), ' kept');
  });
  afterAll(() => app?.close());
  let logged: number;
  beforeEach(() => {
    logged = app.logOf('message').length;
  });

  test('an older plain-JSON file replaces only the script and takes the path', async () => {
    await app.clickOn('[aria-label="Open Project"]');
    await app.waitFor('the open', async () => (await state(app)).path === older() || undefined);
    expect(await state(app)).toMatchObject({ title: 'Untitled Project kept', script: '<p class="action">From an older version.</p>', dirty: false });
    expect(questions(app)).toEqual([[question('Open another project'), true]]);
  });

  test('a broken file shows "Failed to open file: " and changes nothing', async () => {
    const before = await state(app);
    await app.clickOn('[aria-label="Open Project"]');
    const message = await app.waitForLog('the failure', (e) => e.kind === 'message' && app.logOf('message').length > logged);
    // The archive's own reason, not what a JSON parser makes of "PK".
    expect((message as { text: string }).text).toBe('Failed to open file: damaged archive: not a zip archive');
    expect(await state(app)).toEqual(before);
    expect(readFileSync(broken(), 'latin1')).toBe('PK\u0003\u0004 this is no archive');
  });
});

// A handshake with the host's loopback server from outside the page: the HTTP status it answers.
function handshake(url: string, origin: string | null, upgrade = true): string {
  const headers = upgrade
    ? ['Connection: Upgrade', 'Upgrade: websocket', 'Sec-WebSocket-Version: 13', 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==']
    : [];
  if (origin) headers.push(`Origin: ${origin}`);
  const run = spawnSync('curl', ['-s', '-o', '/dev/null', '--max-time', '2', '-w', '%{http_code}',
    ...headers.flatMap((h) => ['-H', h]), url.replace(/^ws:/, 'http:')], { encoding: 'utf8' });
  return run.stdout;
}

test('a large project comes whole through the loopback handoff, whose address serves the app once', async () => {
  const path = join(folder, 'large.reelquill');
  // Over 1 MB, with characters of two, three and four bytes falling across the 1 MB messages.
  const script = 'Été — 🎬 '.repeat(200_000);
  writeFileSync(path, JSON.stringify({ version: 2, metadata: { title: 'Large ✓' }, scriptContent: script }));
  const app = await launchApp();
  try {
    const opened = await app.evaluate<{ title: string; same: boolean; length: number }>(async (file: string, expected: string) => {
      const { store, commands } = (window as any).__reelquillTest;
      await commands.openProject(file);
      const data = store.getState().projectData;
      return { title: data.metadata.title, same: data.scriptContent === expected, length: data.scriptContent.length };
    }, path, script);
    expect(opened).toEqual({ title: 'Large ✓', same: true, length: script.length });
    expect(app.logOf('message')).toEqual([]);

    const url = await app.evaluate<string>(async (file: string) => {
      const response = await fetch('reelquill://app/__ipc/open_project', {
        method: 'POST', body: JSON.stringify({ path: file }), headers: { 'X-Reelquill-Handoff': '1' },
      });
      return (await response.json()).url;
    }, path);
    expect(url).toMatch(/^ws:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}$/);
    // Another origin, no origin, a plain request, another token: refused, and the token is still good.
    expect(handshake(url, 'http://localhost')).toBe('403');
    expect(handshake(url, null)).toBe('403');
    expect(handshake(url, 'reelquill://app', false)).toBe('404');
    const received = await app.evaluate<Array<number | string>>(async (address: string) => {
      const { host } = (window as any).__reelquillTest;
      const take = () => host.receiveHandoff({ url: address, fromArchive: false }).then((text: string) => text.length, (e: Error) => e.message);
      return [await take(), await take()];
    }, url);
    expect(received[0]).toBe(JSON.stringify({ version: 2, metadata: { title: 'Large ✓' }, scriptContent: script }).length);
    expect(received[1]).toMatch(/^the host's answer (ended early|could not be read)$/);
  } finally {
    await app.close();
  }
});

test('closing with unsaved changes asks first; Cancel keeps the window, OK closes it', async () => {
  const app = await launchApp({ dialogs: { confirm: [false, true] } });
  try {
    await app.clickOn('.home-card.new');
    await app.sendKeys(await app.find('.dashboard-title'), '!');
    await app.settle();
    await app.clickOn('.window-button.close');
    await app.waitForLog('the question', (e) => e.kind === 'confirm');
    expect(await state(app)).toMatchObject({ dirty: true }); // still there
    await app.clickOn('.window-button.close').catch(() => {}); // the window may go while the click is answered
    await app.waitFor('the app to end', async () => {
      try {
        await app.execute(() => 1);
        return undefined;
      } catch {
        return true;
      }
    });
    expect(app.logOf('confirm').map((e) => [e.text, e.answer])).toEqual([
      ['You have unsaved changes. Close ReelQuill and discard them?', false],
      ['You have unsaved changes. Close ReelQuill and discard them?', true],
    ]);
  } finally {
    await app.close();
  }
});
