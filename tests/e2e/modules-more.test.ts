// The mood board, checklists, budget, timeline and documents in the real app, with the dialogs scripted.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp, type ScriptedDialogs } from './harness/app';
import { gradientPng, jpeg16x12 } from './harness/pictures';
import { dataUrl, openView, pictures, present, retype, store, storeView, texts } from './harness/views';

const shots = '/tmp/module-shots';

let folder: string;
beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-modules-more-'));
});
afterAll(() => rmSync(folder, { recursive: true, force: true }));

// A fresh project showing `view`, the app answering dialogs as scripted.
async function projectOn(view: string, dialogs: ScriptedDialogs = {}): Promise<App> {
  const app = await launchApp({ dialogs });
  await app.clickOn('.home-card.new');
  await openView(app, view);
  return app;
}

const questions = (app: App) => app.logOf('confirm').map((e) => [e.text, e.answer]);
const collection = async (app: App, key: string) => (await storeView(app)).data[key] as Record<string, any>[];
const fields = (app: App, css: string) =>
  app.execute<string[]>((c: string) => [...document.querySelectorAll(c)].map((e) => (e as HTMLInputElement).value), css);

describe('mood board', () => {
  let app: App;
  const files = [
    { name: 'dawn.png', bytes: gradientPng(160, 120, [240, 170, 90], [120, 60, 140]), mime: 'image/png', size: [160, 120] },
    { name: 'street.jpg', bytes: jpeg16x12, mime: 'image/jpeg', size: [16, 12] },
    { name: 'sea.png', bytes: gradientPng(200, 150, [30, 90, 150], [180, 220, 230]), mime: 'image/png', size: [200, 150] },
  ];
  beforeAll(async () => {
    const paths = files.map((f) => join(folder, f.name));
    files.forEach((f, i) => writeFileSync(paths[i]!, f.bytes));
    app = await projectOn('moodboard', { open: [paths], confirm: [false, true] });
  });
  afterAll(() => app?.close());

  test('the pictures of one choice are appended in its order, each captioned "Inspiration" under its own id', async () => {
    expect(await texts(app, '.collection-page-empty-heading')).toEqual(['Your mood board is empty']);
    await app.clickOn('.collection-page-primary');
    await app.waitFor('three cards', async () => (await app.findAll('.mood-card')).length === 3 || undefined);
    expect(app.logOf('open_dialog')).toEqual([
      { kind: 'open_dialog', filters: [{ name: 'Images', extensions: ['png', 'jpeg', 'jpg', 'webp'] }], multiple: true },
    ]);
    const shown = await pictures(app, '.mood-picture img');
    expect(shown).toEqual(files.map((f) => ({ src: dataUrl(f.mime, f.bytes), alt: 'Mood', naturalWidth: f.size[0], naturalHeight: f.size[1] })));
    const images = await collection(app, 'moodboard');
    expect(images.map((i) => i.caption)).toEqual(['Inspiration', 'Inspiration', 'Inspiration']);
    expect(new Set(images.map((i) => i.id)).size).toBe(3);
  });

  test('a caption typed under a picture is stored on that picture alone', async () => {
    await retype(app, (await app.findAll('.mood-caption input'))[1]!, 'Wet cobbles at night');
    expect((await collection(app, 'moodboard')).map((i) => i.caption)).toEqual(['Inspiration', 'Wet cobbles at night', 'Inspiration']);
    await app.screenshot(join(shots, 'moodboard.png'));
  });

  test('deleting asks "Delete this image?": Cancel keeps the card, OK removes it and keeps the others in order', async () => {
    const before = await collection(app, 'moodboard');
    await app.click((await app.findAll('.mood-delete'))[1]!);
    expect(await collection(app, 'moodboard')).toEqual(before);
    await app.click((await app.findAll('.mood-delete'))[1]!);
    const kept = [0, 2];
    expect((await collection(app, 'moodboard')).map((i) => i.id)).toEqual(kept.map((k) => before[k]!.id));
    expect((await pictures(app, '.mood-picture img')).map((p) => p.src)).toEqual(kept.map((k) => dataUrl(files[k]!.mime, files[k]!.bytes)));
    expect(questions(app)).toEqual([['Delete this image?', false], ['Delete this image?', true]]);
  });
});

describe('checklists', () => {
  let app: App;
  beforeAll(async () => {
    app = await projectOn('checklists', { confirm: [false, true] });
  });
  afterAll(() => app?.close());
  const rowLines = () => texts(app, '.list-row .list-row-title, .list-row .list-row-subtitle');
  const tasks = async () => (await collection(app, 'checklists'))[0]?.items as Record<string, unknown>[];

  test('a new checklist is selected and reads "Empty"; its title and tasks are edited in place', async () => {
    expect(await texts(app, '.list-detail-empty')).toEqual(['No checklists yet.']);
    await app.clickOn('.list-detail-header [aria-label="Add"]');
    expect(await rowLines()).toEqual(['New Checklist', 'Empty']);
    await retype(app, await app.find('.checklist-title'), 'Location scout');
    await app.clickOn('.checklist-add-task');
    await app.clickOn('.checklist-add-task');
    expect(await rowLines()).toEqual(['Location scout', '0 / 2 completed']);
    const [first, second] = await app.findAll('.checklist-task-text');
    await app.sendKeys(first!, 'Book the ferry');
    await app.sendKeys(second!, 'Ask about permits');
    expect(await tasks()).toEqual([
      { id: expect.any(String), text: 'Book the ferry', completed: false },
      { id: expect.any(String), text: 'Ask about permits', completed: false },
    ]);
  });

  test('ticking a task counts it done and strikes it through; deleting a task needs no confirmation', async () => {
    await app.clickOn('.checklist-tick');
    expect(await rowLines()).toEqual(['Location scout', '1 / 2 completed']);
    const look = await app.execute(() =>
      [...document.querySelectorAll('.checklist-task')].map((t) => [
        t.querySelector('.checklist-tick')!.getAttribute('aria-checked'),
        getComputedStyle(t.querySelector('.checklist-task-text')!).textDecorationLine,
      ]),
    );
    expect(look).toEqual([['true', 'line-through'], ['false', 'none']]);
    await app.screenshot(join(shots, 'checklists.png'));

    await app.click((await app.findAll('.checklist-task-delete'))[1]!);
    expect((await tasks()).map((t) => t.text)).toEqual(['Book the ferry']);
    expect(await rowLines()).toEqual(['Location scout', '1 / 1 completed']);
    expect(questions(app)).toEqual([]);
  });

  test('deleting the checklist asks "Delete this checklist?": Cancel keeps it, OK removes it with its tasks', async () => {
    await app.clickOn('.checklist-delete');
    expect(await rowLines()).toEqual(['Location scout', '1 / 1 completed']);
    expect(await present(app, '.checklist-title')).toBe(true);
    await app.clickOn('.checklist-delete');
    expect(await collection(app, 'checklists')).toEqual([]);
    expect(await texts(app, '.list-detail-none, .list-detail-empty')).toEqual(['No checklists yet.', 'Select a checklist or create a new one.']);
    expect(questions(app)).toEqual([['Delete this checklist?', false], ['Delete this checklist?', true]]);
  });
});

describe('budget', () => {
  let app: App;
  beforeAll(async () => {
    app = await projectOn('budget', { confirm: [false, true] });
  });
  afterAll(() => app?.close());
  const cards = () =>
    app.execute<{ values: string[]; variance: { over: boolean; color: string } }>(() => {
      const values = [...document.querySelectorAll('.budget-card-value')];
      const last = values[2]!;
      return {
        values: values.map((v) => v.textContent ?? ''),
        variance: { over: last.classList.contains('over'), color: getComputedStyle(last).color },
      };
    });
  const red = 'rgb(239, 68, 68)';
  const green = 'rgb(14, 159, 110)'; // the light theme's, dark enough for 3:1 on the cards

  test('the cards show the totals in the symbol of the settings, the difference signed and coloured by its sign', async () => {
    expect(await cards()).toEqual({ values: ['₹0.00', '₹0.00', '+₹0.00'], variance: { over: false, color: green } });
    await store(app, 'setGlobalSettings', { currency: '€' });
    expect((await cards()).values).toEqual(['€0.00', '€0.00', '+€0.00']);

    await app.clickOn('.collection-page-primary');
    expect(await fields(app, '.budget-row select:not(.budget-links-add), .budget-row input, .budget-row textarea')).toEqual(['Pre-Production', 'New Expense', '', '', '']);
    await app.sendKeys(await app.find('.budget-row [aria-label="Estimated"]'), '100');
    await app.sendKeys(await app.find('.budget-row [aria-label="Actual"]'), '150');
    expect(await cards()).toEqual({ values: ['€100.00', '€150.00', '-€50.00'], variance: { over: true, color: red } });

    await retype(app, await app.find('.budget-row [aria-label="Actual"]'), '75.5');
    expect(await cards()).toEqual({ values: ['€100.00', '€75.50', '+€24.50'], variance: { over: false, color: green } });
    expect(await collection(app, 'budget')).toEqual([expect.objectContaining({ estimated: 100, actual: 75.5 })]);
    // The column headers name the symbol of the amounts.
    expect(await texts(app, '.budget-head > div')).toEqual(['Category', 'Description', 'Estimated (€)', 'Actual (€)', 'Notes', '']);
    await app.screenshot(join(shots, 'budget.png'));
  });

  test('deleting asks "Delete this expense?": Cancel keeps the row, OK removes it and the totals drop', async () => {
    await app.clickOn('.budget-delete');
    expect(await collection(app, 'budget')).toHaveLength(1);
    await app.clickOn('.budget-delete');
    expect(await collection(app, 'budget')).toEqual([]);
    expect((await cards()).values).toEqual(['€0.00', '€0.00', '+€0.00']);
    expect(questions(app)).toEqual([['Delete this expense?', false], ['Delete this expense?', true]]);
  });
});

describe('timeline', () => {
  let app: App;
  beforeAll(async () => {
    app = await projectOn('timeline');
  });
  afterAll(() => app?.close());
  const order = async () => (await collection(app, 'timeline')).map((e) => e.title);
  const shownTitles = () => fields(app, '.timeline-title');

  test('events are added at the end; ▲ on the second moves it first, the faint ends do nothing and leave the project clean', async () => {
    await app.clickOn('.collection-page-primary');
    await app.clickOn('.collection-page-primary');
    expect(await order()).toEqual(['New Scene / Event', 'New Scene / Event']);
    const titles = await app.findAll('.timeline-title');
    await retype(app, titles[0]!, 'Ferry arrival');
    await retype(app, titles[1]!, 'Market at dawn');

    await app.click((await app.findAll('[aria-label="Move earlier"]'))[1]!);
    expect(await order()).toEqual(['Market at dawn', 'Ferry arrival']);
    expect(await shownTitles()).toEqual(['Market at dawn', 'Ferry arrival']);

    const faint = await app.execute(() =>
      [...document.querySelectorAll('.timeline-arrow')].map((b) => b.classList.contains('faint')),
    );
    expect(faint).toEqual([true, false, false, true]); // ▲ ▼ of the first, ▲ ▼ of the second
    await store(app, 'setIsDirty', false);
    const before = await collection(app, 'timeline');
    await app.click((await app.findAll('[aria-label="Move earlier"]'))[0]!);
    await app.click((await app.findAll('[aria-label="Move later"]'))[1]!);
    await app.settle();
    const after = await storeView(app);
    expect([after.data.timeline, after.dirty]).toEqual([before, false]);
    await app.screenshot(join(shots, 'timeline.png'));
  });

  test('the delete button removes its event at once', async () => {
    await app.click((await app.findAll('.timeline-delete'))[0]!);
    expect(await order()).toEqual(['Ferry arrival']);
    expect(app.logOf('confirm')).toEqual([]);
  });
});

describe('documents', () => {
  let app: App;
  // Every byte value, more than once: what comes back must be these bytes exactly.
  const bytes = Buffer.from(Array.from({ length: 2560 }, (_, i) => (i * 7 + (i >> 8)) & 255));
  const name = 'Release Form.PDF';
  let path: string;
  let saved: string;
  beforeAll(async () => {
    path = join(folder, name);
    saved = join(folder, 'downloaded copy.pdf');
    writeFileSync(path, bytes);
    app = await projectOn('documents', { open: [path], save: [saved], confirm: [false, true] });
  });
  afterAll(() => app?.close());

  test('an uploaded file shows its name and size in KB and is held whole in the project', async () => {
    await app.clickOn('.collection-page-primary');
    await app.waitFor('the document card', () => present(app, '.document-card'));
    expect(app.logOf('open_dialog')).toEqual([
      { kind: 'open_dialog', filters: [{ name: 'Documents', extensions: ['pdf', 'txt', 'md', 'docx'] }], multiple: false },
    ]);
    const card = await app.execute(() => {
      const nameLine = document.querySelector('.document-name')!;
      return [nameLine.textContent, nameLine.getAttribute('title'), document.querySelector('.document-size')!.textContent];
    });
    expect(card).toEqual([name, name, '2.5 KB']);
    expect(await collection(app, 'documents')).toEqual([
      { id: expect.any(String), name, type: 'application/pdf', size: 2560, url: dataUrl('application/pdf', bytes), notes: '' },
    ]);
  });

  test('a note is stored as typed', async () => {
    await app.sendKeys(await app.find('.document-note'), 'Signed by the harbour master');
    expect((await collection(app, 'documents'))[0]!.notes).toBe('Signed by the harbour master');
    await app.screenshot(join(shots, 'documents.png'));
  });

  test('Download offers the card\'s name in the save dialog and writes the uploaded bytes exactly', async () => {
    await app.clickOn('.document-download');
    await app.waitForLog('the download', (e) => e.kind === 'download');
    expect(app.logOf('save_dialog')[0]).toMatchObject({ defaultPath: name });
    expect(app.logOf('download')).toEqual([{ kind: 'download', path: saved }]);
    expect(readFileSync(saved).equals(bytes)).toBe(true);
  });

  test('deleting asks "Delete this document from the project?": Cancel keeps the card, OK removes it', async () => {
    await app.clickOn('.document-delete');
    expect(await collection(app, 'documents')).toHaveLength(1);
    await app.clickOn('.document-delete');
    expect(await collection(app, 'documents')).toEqual([]);
    expect(await texts(app, '.collection-page-empty-heading')).toEqual(['No documents uploaded']);
    const q = 'Delete this document from the project?';
    expect(questions(app)).toEqual([[q, false], [q, true]]);
  });
});
