// Fountain and FDX in the real app: a script opened through the Open dialog becomes a new, unsaved project;
// saved as a project (the script's own file untouched), exported back to both formats through the menu.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';

type TestWindow = { __reelquillTest: { store: { getState(): Record<string, any> } } };
type StoreView = { view: string; path: string | null; dirty: boolean; metadata: Record<string, unknown> };
const state = (app: App) =>
  app.execute<StoreView>(() => {
    const s = (window as unknown as TestWindow).__reelquillTest.store.getState();
    return { view: s.currentView, path: s.projectPath, dirty: s.isDirty, metadata: s.projectData.metadata };
  });

const fountain = [
  'Title: The Lighthouse',
  'Credit: Written by',
  'Author: Mara Quinn',
  'Draft date: 1 May 2026',
  '',
  'INT. LIGHTHOUSE - NIGHT',
  '',
  'Waves break on the rocks below.',
  '',
  'KEEPER',
  'The lamp is out.',
  '',
].join('\r\n'); // written elsewhere, with that program's line endings

const heading = 'INT. LIGHTHOUSE - NIGHT';
const dialogue = 'The lamp is out.';

const fileText = (path: string) => {
  try {
    return readFileSync(path, 'utf8') || undefined;
  } catch {
    return undefined;
  }
};

// Python's zipfile reads the saved project: a reader independent of ours.
const projectJson = (path: string) =>
  JSON.parse(execFileSync('python3', ['-c', 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("project.json").decode())', path],
    { encoding: 'utf8' }));

// The element texts of a stored script, in order.
const blocks = (document: any): Array<[string, string]> =>
  (document?.content ?? []).map((node: any) => [node.type, (node.content ?? []).map((run: any) => run.text ?? '').join('')]);

async function clickMenuItem(app: App, label: string): Promise<void> {
  await app.clickOn('[aria-label="Export Options"]');
  const index = await app.execute<number>((text: string) =>
    [...document.querySelectorAll('.export-menu button')].findIndex((b) => b.textContent === text), label);
  expect(index, label).toBeGreaterThanOrEqual(0);
  await app.clickOn(`.export-menu button:nth-of-type(${index + 1})`);
}

let folder: string;
beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-interchange-'));
});
afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe('open a .fountain, save it as a project, export it back', () => {
  let app: App;
  const script = () => join(folder, 'The Lighthouse.fountain');
  const project = () => join(folder, 'Lighthouse.reelquill');
  const fountainOut = () => join(folder, 'out.fountain');
  const fdxOut = () => join(folder, 'out.fdx');
  beforeAll(async () => {
    writeFileSync(script(), fountain);
    app = await launchApp({
      dialogs: { open: [script()], save: [project(), fountainOut(), fdxOut()], drop: [['/nowhere/photo.png', fdxOut()]] },
    });
  });
  afterAll(() => app?.close());

  test('the Open dialog offers screenplays; the script opens as a new unsaved project with its title page', async () => {
    await app.clickOn('.home-card.open');
    await app.waitFor('the script', () =>
      app.execute(() => document.querySelector('.ProseMirror .scene-heading')?.textContent || undefined));
    expect(app.logOf('open_dialog')[0]).toMatchObject({
      filters: [
        { name: 'Screenplays', extensions: ['reelquill', 'fountain', 'fdx'] },
        { name: 'ReelQuill Project', extensions: ['reelquill'] },
        { name: 'Fountain Screenplay', extensions: ['fountain'] },
        { name: 'FDX Screenplay', extensions: ['fdx'] },
      ],
    });
    type Shown = { heading?: string | null; text?: string | null; title?: string; author?: string; toolbar?: string | null };
    const shown = await app.execute<Shown>(() => ({
      heading: document.querySelector('.ProseMirror .scene-heading')?.textContent,
      text: document.querySelector('.ProseMirror')?.textContent,
      title: (document.querySelector('.title-page-title') as HTMLInputElement | null)?.value,
      author: (document.querySelector('.title-page-author') as HTMLInputElement | null)?.value,
      toolbar: document.querySelector('.toolbar-title')?.textContent,
    }));
    expect(shown).toMatchObject({ heading, title: 'The Lighthouse', author: 'Mara Quinn', toolbar: 'The Lighthouse *' });
    expect(shown.text).toContain(dialogue);
    expect(await state(app)).toMatchObject({
      view: 'script', path: null, dirty: true,
      metadata: { title: 'The Lighthouse', credit: 'Written by', author: 'Mara Quinn', draftDate: '1 May 2026' },
    });
    await app.execute(() => document.querySelector('.ProseMirror .scene-heading')?.scrollIntoView({ block: 'center' }));
    await app.screenshot(join(process.env.REELQUILL_SHOTS_DIR ?? app.temp, 'interchange-imported.png'));
  });

  test('saving asks for a .reelquill path; the .fountain stays byte for byte', async () => {
    await app.clickOn('[aria-label="Save Project"]');
    await app.waitForLog('the saved message', (e) => e.kind === 'message');
    expect(app.logOf('save_dialog')[0]).toMatchObject({ filters: [{ name: 'ReelQuill Project', extensions: ['reelquill'] }] });
    expect(await state(app)).toMatchObject({ path: project(), dirty: false });
    expect(readFileSync(script(), 'utf8')).toBe(fountain);
    const saved = projectJson(project());
    expect(saved.metadata).toMatchObject({ title: 'The Lighthouse', credit: 'Written by', author: 'Mara Quinn' });
    expect(blocks(saved.scriptContent)).toEqual([
      ['sceneHeading', heading], ['action', 'Waves break on the rocks below.'], ['character', 'KEEPER'], ['dialogue', dialogue],
    ]);
  });

  test('Export Fountain and Export FDX write the script and its title page; both read back', async () => {
    await clickMenuItem(app, 'Export Fountain');
    const written = await app.waitFor('the Fountain file', () => fileText(fountainOut()));
    expect(written.split('\n')).toEqual(expect.arrayContaining(['Title: The Lighthouse', 'Author: Mara Quinn', heading, 'KEEPER', dialogue]));

    await clickMenuItem(app, 'Export FDX');
    const fdx = await app.waitFor('the FDX file', () => fileText(fdxOut()));
    expect(fdx).toContain('<FinalDraft DocumentType="Script"');
    expect(app.logOf('save_dialog').slice(1)).toMatchObject([
      { defaultPath: 'The Lighthouse.fountain', filters: [{ name: 'Fountain Screenplay', extensions: ['fountain'] }] },
      { defaultPath: 'The Lighthouse.fdx', filters: [{ name: 'FDX Screenplay', extensions: ['fdx'] }] },
    ]);

    for (const path of [fountainOut(), fdxOut()]) {
      const back: { name: string; document: unknown; titlePage: Record<string, string> } = await app.call('import_script', { path });
      expect(blocks(back.document), path).toEqual(expect.arrayContaining([['sceneHeading', heading], ['dialogue', dialogue]]));
      expect(back.titlePage, path).toMatchObject({ title: 'The Lighthouse', author: 'Mara Quinn' });
    }
  });

  test('an FDX dropped on the window opens as a new project too', async () => {
    await app.execute(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['x'], 'out.fdx'));
      const target = document.querySelector('.ProseMirror') ?? document.body;
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await app.waitFor('the dropped script', async () => ((await state(app)).path === null ? true : undefined));
    expect(await state(app)).toMatchObject({ path: null, dirty: true, metadata: { title: 'The Lighthouse' } });
    expect(await app.execute(() => document.querySelector('.ProseMirror')?.textContent)).not.toContain('out.fdx');
  });

  test('a script that does not read is refused with its file and line; the project stays', async () => {
    const broken = join(folder, 'broken.fdx');
    writeFileSync(broken, '<?xml version="1.0"?>\n<FinalDraft DocumentType="Script">\n<Content>\n</Paragraph>\n');
    await expect(app.call('import_script', { path: broken })).rejects.toThrow(`cannot read '${broken}': line 4: `);
  });
});

test('a screenplay named on the command line opens at start as a new project named after its file', async () => {
  const path = join(folder, 'Night Shift.fdx');
  writeFileSync(path, '<?xml version="1.0" encoding="UTF-8"?>\n<FinalDraft DocumentType="Script" Version="5"><Content>' +
    '<Paragraph Type="Scene Heading"><Text>EXT. ROAD - NIGHT</Text></Paragraph></Content></FinalDraft>\n');
  const app = await launchApp({ args: [path] });
  try {
    await app.waitFor('the script', () =>
      app.execute(() => document.querySelector('.ProseMirror .scene-heading')?.textContent || undefined));
    expect(await state(app)).toMatchObject({ view: 'script', path: null, dirty: true, metadata: { title: 'Night Shift' } });
  } finally {
    await app.close();
  }
});
