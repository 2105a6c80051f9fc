// Characters, locations and props in the real app: records, pictures through the scripted open dialog,
// confirmed deletion, the selection's life, and the dashboard cards that count them.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { gradientPng, jpeg16x12, webp16x12 } from './harness/pictures';
import { choose, dataUrl, openView, pictures, present, retype, storeView, texts } from './harness/views';

const shots = '/tmp/module-shots';

type Row = { title: string; subtitle: string; selected: boolean };
const rows = (app: App) =>
  app.execute<Row[]>(() =>
    [...document.querySelectorAll('.list-row')].map((r) => ({
      title: r.querySelector('.list-row-title')?.textContent ?? '',
      subtitle: r.querySelector('.list-row-subtitle')?.textContent ?? '',
      selected: r.classList.contains('selected'),
    })),
  );
const noSelectionText = (app: App) => app.execute<string | null>(() => document.querySelector('.list-detail-none')?.textContent ?? null);

// The value of the dashboard card with this label.
const cardValue = (app: App, label: string) =>
  app.execute<string | undefined>((l: string) => {
    const card = [...document.querySelectorAll('.stat-card')].find((c) => c.querySelector('.dashboard-card-label')?.textContent === l);
    return card?.querySelector('.dashboard-card-value')?.textContent ?? undefined;
  }, label);

let folder: string;
beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-modules-'));
});
afterAll(() => rmSync(folder, { recursive: true, force: true }));

interface Case {
  view: 'characters' | 'locations' | 'props';
  heading: string;
  card: string;
  added: Row;
  name: string;
  // The short field edited: its place in the grid, the value given, and the row it makes.
  field: { nth: 1 | 2; key: string; value: string; select: boolean };
  edited: Row;
  picture: { file: string; bytes: Buffer; mime: string; width: number; height: number };
  emptyText: string;
  question: string;
  noSelection: string;
}

const cases: Case[] = [
  {
    view: 'characters', heading: 'Characters', card: 'Characters',
    added: { title: 'New Character', subtitle: 'No role set', selected: true },
    name: 'Mara Quinn',
    field: { nth: 1, key: 'role', value: 'Protagonist', select: false },
    edited: { title: 'Mara Quinn', subtitle: 'Protagonist', selected: true },
    picture: { file: 'mara.png', bytes: gradientPng(120, 160, [200, 120, 60], [60, 90, 160]), mime: 'image/png', width: 120, height: 160 },
    emptyText: 'No characters yet. Click + to add one.',
    question: 'Delete this character?',
    noSelection: 'Select a character or add a new one.',
  },
  {
    view: 'locations', heading: 'Locations', card: 'Locations',
    added: { title: 'New Location', subtitle: 'INT. New Location - DAY', selected: true },
    name: 'Harbour Office',
    field: { nth: 1, key: 'type', value: 'INT./EXT.', select: true },
    edited: { title: 'Harbour Office', subtitle: 'INT./EXT. Harbour Office - DAY', selected: true },
    // Upper-case extension: the type is chosen from it in lower case.
    picture: { file: 'harbour.JPG', bytes: jpeg16x12, mime: 'image/jpeg', width: 16, height: 12 },
    emptyText: 'No locations yet. Click + to add one.',
    question: 'Delete this location?',
    noSelection: 'Select a location or add a new one.',
  },
  {
    view: 'props', heading: 'Props & Costumes', card: 'Props',
    added: { title: 'New Prop', subtitle: 'Prop', selected: true },
    name: 'Brass Lantern',
    field: { nth: 2, key: 'owner', value: 'Mara', select: false },
    edited: { title: 'Brass Lantern', subtitle: 'Prop (Mara)', selected: true },
    picture: { file: 'lantern.webp', bytes: webp16x12, mime: 'image/webp', width: 16, height: 12 },
    emptyText: 'No items yet. Click + to add one.',
    question: 'Delete this item?',
    noSelection: 'Select an item or add a new one.',
  },
];

describe.each(cases)('$view', (c) => {
  let app: App;
  let picturePath: string;
  const records = async () => (await storeView(app)).data[c.view] as Record<string, unknown>[];
  beforeAll(async () => {
    picturePath = join(folder, c.picture.file);
    writeFileSync(picturePath, c.picture.bytes);
    app = await launchApp({ dialogs: { open: [picturePath], confirm: [false, true] } });
    await app.clickOn('.home-card.new');
    await openView(app, c.view);
  });
  afterAll(() => app?.close());

  test('the plus button appends a selected record with its defaults; each edit reaches the row and the project at once', async () => {
    expect(await texts(app, '.list-detail-header h2, .list-detail-empty')).toEqual([c.heading, c.emptyText]);
    expect(await noSelectionText(app)).toBe(c.noSelection);

    await app.clickOn('.list-detail-header [aria-label="Add"]');
    expect(await rows(app)).toEqual([c.added]);
    expect(await app.property(await app.find('.detail-name'), 'value')).toBe(c.added.title);

    await retype(app, await app.find('.detail-name'), c.name);
    const field = await app.find(`.detail-short-grid > .detail-short-field:nth-child(${c.field.nth}) ${c.field.select ? 'select' : 'input'}`);
    if (c.field.select) await choose(app, field, c.field.value);
    else await retype(app, field, c.field.value);

    expect(await rows(app)).toEqual([c.edited]);
    const state = await storeView(app);
    expect(state.data[c.view]).toEqual([expect.objectContaining({ name: c.name, [c.field.key]: c.field.value, photoDataUrl: null })]);
    expect(state.dirty).toBe(true);
    expect(await app.execute(() => document.querySelector('.toolbar-title')?.textContent)).toMatch(/ \*$/);
  });

  test('a picture from the open dialog is stored as a data URL of its type and shows in the photo box and the row', async () => {
    await app.clickOn('.photo-box');
    await app.waitFor('the picture in the record', async () => (await records())[0]?.photoDataUrl !== null || undefined);
    expect(app.logOf('open_dialog')).toEqual([
      { kind: 'open_dialog', filters: [{ name: 'Images', extensions: ['png', 'jpeg', 'jpg', 'webp'] }], multiple: false },
    ]);
    const url = dataUrl(c.picture.mime, c.picture.bytes);
    expect((await records())[0]!.photoDataUrl).toBe(url);
    // Decoded to its real size: the page accepted the data URL and its type fits the bytes.
    const shown = { src: url, alt: c.name, naturalWidth: c.picture.width, naturalHeight: c.picture.height };
    expect(await pictures(app, '.list-row .record-thumbnail img, .photo-box img')).toEqual([shown, shown]);
    await app.screenshot(join(shots, `${c.view}.png`));
  });

  test('Delete asks first: Cancel keeps the record and its selection, OK removes it and leaves the others', async () => {
    await app.clickOn('.list-detail-header [aria-label="Add"]'); // a second record, now selected
    await app.click((await app.findAll('.list-row'))[0]!);
    await app.clickOn('.detail-delete');
    expect((await rows(app)).map((r) => r.selected)).toEqual([true, false]);
    expect(await records()).toHaveLength(2);

    await app.clickOn('.detail-delete');
    expect(await rows(app)).toEqual([{ ...c.added, selected: false }]);
    expect(await noSelectionText(app)).toBe(c.noSelection);
    expect(app.logOf('confirm').map((e) => [e.text, e.answer])).toEqual([[c.question, false], [c.question, true]]);
  });

  test('leaving the view and coming back clears the selection', async () => {
    await app.clickOn('.list-row');
    expect(await present(app, '.detail-name')).toBe(true);
    await openView(app, 'dashboard');
    await openView(app, c.view);
    expect((await rows(app)).map((r) => r.selected)).toEqual([false]);
    expect(await noSelectionText(app)).toBe(c.noSelection);
  });

  test(`the dashboard's "${c.card}" card counts the records as they come and go, and opens the view`, async () => {
    await openView(app, 'dashboard');
    expect(await cardValue(app, c.card)).toBe('1');
    const labels = await texts(app, '.stat-card .dashboard-card-label');
    await app.click((await app.findAll('.stat-card'))[labels.indexOf(c.card)]!);
    expect((await storeView(app)).view).toBe(c.view);
    expect(await texts(app, '.list-detail-header h2')).toEqual([c.heading]);

    await app.clickOn('.list-detail-header [aria-label="Add"]');
    await openView(app, 'dashboard');
    expect(await cardValue(app, c.card)).toBe('2');
    const others = cases.filter((o) => o !== c).map((o) => cardValue(app, o.card));
    expect(await Promise.all(others)).toEqual(['0', '0']);
    await app.screenshot(join(shots, 'dashboard.png'));
  });
});
