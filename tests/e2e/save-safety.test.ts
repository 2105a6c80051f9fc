// What keeps work safe in the real app: two windows on one file, the recovery journal across a kill, and the
// earlier versions manual saves keep.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { openView } from './harness/views';

type Seen = { view: string; path: string | null; dirty: boolean; title: unknown; script: unknown };
const state = (app: App) =>
  app.execute<Seen>(() => {
    const s = (window as any).__reelquillTest.store.getState();
    return { view: s.currentView, path: s.projectPath, dirty: s.isDirty, title: s.projectData?.metadata?.title, script: s.projectData?.scriptContent };
  });

// The title inside a project archive, read with Python's zipfile (independent of our reader).
const titleIn = (path: string) =>
  execFileSync('python3', ['-c', 'import json,sys,zipfile; print(json.loads(zipfile.ZipFile(sys.argv[1]).read("project.json"))["metadata"]["title"])', path],
    { encoding: 'utf8' }).trim();

const question = (app: App) =>
  app.execute<{ title: string; text: string; buttons: string[] } | null>(() => {
    const box = document.querySelector('.question-box');
    if (!box) return null;
    return { title: box.querySelector('h2')?.textContent ?? '', text: box.querySelector('p')?.textContent ?? '',
      buttons: [...box.querySelectorAll('button')].map((b) => b.textContent ?? '') };
  });
const waitForQuestion = (app: App) => app.waitFor('the question', () => question(app).then((q) => q ?? undefined));
const answer = (app: App, label: string) =>
  app.execute((l: string) => [...document.querySelectorAll<HTMLButtonElement>('.question-box button')].find((b) => b.textContent === l)!.click(), label);
const savedMessages = (app: App) => app.logOf('message').filter((e) => e.text === 'Project saved successfully!').length;
async function saved(app: App, count: number): Promise<void> {
  await app.waitFor(`save ${count}`, () => savedMessages(app) >= count || undefined);
}

let folder: string;
beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-safety-'));
});
afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe('two windows on one project', () => {
  let a: App;
  let b: App;
  let path: string;
  let other: string;
  beforeAll(async () => {
    path = join(folder, 'Shared.reelquill');
    other = join(folder, 'Shared copy.reelquill');
    writeFileSync(path, JSON.stringify({ version: 2, metadata: { title: 'Shared' } }));
    a = await launchApp({ args: [path], dialogs: { save: [other] } });
    b = await launchApp({ args: [path] });
    for (const app of [a, b]) await app.waitFor('the project', async () => (await state(app)).view === 'dashboard' || undefined);
  }, 60_000);
  afterAll(async () => {
    await a?.close();
    await b?.close();
  });

  test("each window's save is seen by the other: it asks before writing, Cancel keeps the other's file", async () => {
    await a.sendKeys(await a.find('.dashboard-title'), ' A');
    await a.keyboard('ctrl+s');
    await saved(a, 1);
    expect(titleIn(path)).toBe('Shared A');

    await b.sendKeys(await b.find('.dashboard-title'), ' B');
    await b.keyboard('ctrl+s');
    expect(await waitForQuestion(b)).toEqual({
      title: 'The file has changed on disk since it was opened.',
      text: 'Overwrite it with your version, save your version as another file, or cancel and keep both as they are.',
      buttons: ['Cancel', 'Save As…', 'Overwrite'],
    });
    if (process.env.REELQUILL_LOOKS_DIR) await b.screenshot(`${process.env.REELQUILL_LOOKS_DIR}/changed-on-disk.png`);
    await answer(b, 'Cancel');
    await b.settle();
    expect(await question(b)).toBeNull();
    expect(titleIn(path)).toBe('Shared A');
    expect(await state(b)).toMatchObject({ dirty: true, path });
  });

  test('the next save asks again; Overwrite writes it, and then the first window is the one asked', async () => {
    await b.keyboard('ctrl+s');
    await waitForQuestion(b);
    await answer(b, 'Overwrite');
    await saved(b, 1);
    expect(titleIn(path)).toBe('Shared B');
    expect(await state(b)).toMatchObject({ dirty: false, path });

    await a.sendKeys(await a.find('.dashboard-title'), '2');
    await a.keyboard('ctrl+s');
    await waitForQuestion(a);
    await answer(a, 'Save As…'); // the scripted save dialog picks another file
    await saved(a, 2);
    expect([titleIn(path), titleIn(other)]).toEqual(['Shared B', 'Shared A2']);
    expect(await state(a)).toMatchObject({ dirty: false, path: other });
  });
});

describe('recovery after a kill, and earlier versions', () => {
  let dataDir: string;
  let app: App;
  let path: string;
  const journals = () => {
    const dir = join(dataDir, 'reelquill', 'recovery');
    return existsSync(dir) ? readdirSync(dir).filter((name) => name.endsWith('.journal')).map((name) => join(dir, name)) : [];
  };
  beforeAll(() => {
    dataDir = join(folder, 'data');
    path = join(folder, 'Recovered.reelquill');
  });
  afterAll(() => app?.close());

  test('a window that closes normally leaves no journal behind', async () => {
    const closing = await launchApp({ dataDir });
    await closing.clickOn('.home-card.new');
    await closing.sendKeys(await closing.find('.dashboard-title'), ' Closed');
    await closing.waitFor('the journal', () => journals().length === 1 || undefined);
    await closing.close();
    expect(journals()).toEqual([]);
  });

  test('unsaved work journalled while the app runs comes back after SIGKILL, unsaved, with its title', async () => {
    const lost = await launchApp({ dataDir });
    await lost.clickOn('.home-card.new');
    await lost.sendKeys(await lost.find('.dashboard-title'), ' Never Saved');
    await openView(lost, 'script');
    await lost.sendKeys(await lost.find('.ProseMirror'), ' Words typed before the kill.');
    await lost.waitFor('the journal', () =>
      journals().some((file) => readFileSync(file, 'utf8').includes('Words typed before the kill.')) || undefined);
    const before = await lost.execute<unknown>(() => (window as any).__reelquillTest.store.getState().projectData);
    lost.kill('SIGKILL');
    await lost.close();
    expect(journals()).toHaveLength(1); // nothing cleaned it up

    app = await launchApp({ dataDir, dialogs: { save: [path] } });
    const offer = await waitForQuestion(app);
    expect(offer.title).toMatch(/^Recover unsaved work from .+\?$/);
    expect([offer.text, offer.buttons]).toEqual(['“Untitled Project Never Saved” (never saved)', ['Discard', 'Not Now', 'Recover']]);
    if (process.env.REELQUILL_LOOKS_DIR) await app.screenshot(`${process.env.REELQUILL_LOOKS_DIR}/recover.png`);
    await answer(app, 'Recover');
    await app.waitFor('the recovered project', async () => (await state(app)).view === 'script' || undefined);
    expect(await state(app)).toMatchObject({ path: null, dirty: true, title: 'Untitled Project Never Saved' });
    expect(await app.execute<unknown>(() => (window as any).__reelquillTest.store.getState().projectData)).toEqual({ version: 2, ...(before as object) });

    // Saved, the work needs no journal any more.
    await app.keyboard('ctrl+s');
    await saved(app, 1);
    await app.waitFor('the journal removed', () => journals().length === 0 || undefined);
    expect(titleIn(path)).toBe('Untitled Project Never Saved');
  });

  test('each manual save keeps the file it replaces; the dashboard lists them and restores one as unsaved work', async () => {
    await openView(app, 'dashboard');
    await app.sendKeys(await app.find('.dashboard-title'), ' v2');
    await app.keyboard('ctrl+s');
    await saved(app, 2);
    const rows = await app.waitFor('one earlier version', () =>
      app.execute<string[]>(() => [...document.querySelectorAll('.earlier-version')].map((r) => r.textContent ?? ''))
        .then((list) => (list.length === 1 ? list : undefined)));
    expect(rows[0]).toMatch(/^.+\d+(\.\d)? (B|KB)Restore$/);
    if (process.env.REELQUILL_LOOKS_DIR) await app.screenshot(`${process.env.REELQUILL_LOOKS_DIR}/earlier-versions.png`);

    await app.clickOn('.earlier-version-restore');
    await app.waitFor('the restored version', async () => (await state(app)).dirty || undefined);
    expect(await state(app)).toMatchObject({ path, dirty: true, title: 'Untitled Project Never Saved' });
    expect(titleIn(path)).toBe('Untitled Project Never Saved v2');
  });
});
