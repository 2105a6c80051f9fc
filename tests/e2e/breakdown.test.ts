// The breakdown in the real app: a prop mentioned in two scenes is found in its page and in the breakdown's
// filter, through a rename; a row opens the script at its heading; a report shows and exports its CSV.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { choose, openView, retype, store, storeView, texts } from './harness/views';

let app: App;
let folder: string;

const block = (type: string, text: string) => ({ type, content: [{ type: 'text', text }] });
const script = {
  type: 'doc',
  content: [
    block('sceneHeading', 'INT. KITCHEN - DAY'),
    block('action', 'Maya searches the drawers.'),
    block('sceneHeading', 'EXT. ROAD - NIGHT'),
    block('action', 'Rain on the tarmac.'),
    // Enough for the last scene to start pages below the first.
    ...Array.from({ length: 60 }, () => block('action', 'Rain keeps falling on the road.')),
    block('sceneHeading', 'INT. HALL - CONTINUOUS'),
    block('action', 'The door is locked.'),
  ],
};

// Waits for the breakdown table's rows, as [number, heading, I/E, D/N, pages].
const breakdownRows = (what: string, check: (rows: string[][]) => boolean) =>
  app.waitFor(what, async () => {
    const rows = await app.execute<string[][]>(() =>
      [...document.querySelectorAll('.breakdown-table tbody tr')].map((tr) => [...tr.querySelectorAll('td')].slice(0, 5).map((td) => td.textContent ?? '')));
    return check(rows) ? rows : undefined;
  });

// RFC 4180 records: quoted fields may hold commas, quotes (doubled) and line breaks.
function parseCsv(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') field += text[++i];
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') record.push(field), (field = '');
    else if (c === '\r' && text[i + 1] === '\n') record.push(field), records.push(record), (record = []), (field = ''), i++;
    else field += c;
  }
  return records;
}

const propScenes = () => texts(app, '.record-scenes .record-scene-heading');

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-breakdown-'));
  app = await launchApp({ dialogs: { save: [join(folder, 'props.csv')] } });
  await app.clickOn('.home-card.new');
  await store(app, 'updateScriptContent', script);
  await store(app, 'updateProjectData', { locations: [{ id: 'loc-kitchen', name: 'Kitchen' }] });
  // The prop is made in Props, as a user would.
  await openView(app, 'props');
  await app.clickOn('.list-detail-header [aria-label="Add"]');
  await retype(app, await app.find('.detail-name'), 'Brass Key');
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

test('a prop mentioned in two scenes is listed in its page and found by the breakdown filter', async () => {
  await openView(app, 'script');
  await app.waitFor('the script', () => app.execute(() => document.querySelectorAll('.ProseMirror .scene-heading').length === 3 || undefined));
  // Typed mentions at the end of the first and the last scene's action.
  const actions = await app.findAll('.ProseMirror > .action');
  for (const action of [actions[0]!, actions[actions.length - 1]!]) {
    await app.click(action);
    await app.keyboard('End');
    await app.sendKeys(await app.find('.ProseMirror'), ' @brass');
    await app.waitFor('the mention popup', () => app.execute(() => document.querySelector('.mention-row') !== null || undefined));
    await app.sendKeys(await app.find('.ProseMirror'), '\uE007');
  }
  const propId = (await storeView(app)).data.props[0].id as string;

  await openView(app, 'props');
  await app.clickOn('.list-row');
  await app.waitFor('the prop\'s scenes', async () => ((await propScenes()).length === 2 ? true : undefined));
  expect(await propScenes()).toEqual(['INT. KITCHEN - DAY', 'INT. HALL - CONTINUOUS']);
  expect(await texts(app, '.list-row .record-scene-count')).toEqual(['2']);

  await openView(app, 'breakdown');
  await breakdownRows('all three scenes', (rows) => rows.length === 3);
  await choose(app, await app.find('select[data-filter="props"]'), propId);
  const filtered = await breakdownRows('the prop\'s scenes', (rows) => rows.length === 2);
  expect(filtered.map((row) => row.slice(0, 4))).toEqual([
    ['1', 'INT. KITCHEN - DAY', 'INT', 'D'],
    ['3', 'INT. HALL - CONTINUOUS', 'INT', 'CONTINUOUS'],
  ]);
  for (const row of filtered) expect(row[4]).toMatch(/^(\d+|(\d+ )?[1-7]\/8)$/);
  // The kitchen heading links to its Locations record.
  expect(await texts(app, '.breakdown-table .breakdown-link')).toEqual(['KITCHEN - DAY']);
});

test('renamed, the prop keeps its scenes: the mentions hold its id', async () => {
  const propId = (await storeView(app)).data.props[0].id as string;
  await openView(app, 'props');
  await app.clickOn('.list-row');
  await retype(app, await app.find('.detail-name'), 'Skeleton Key');
  await app.settle();
  await app.waitFor('the renamed prop\'s scenes', async () => ((await propScenes()).length === 2 ? true : undefined));
  await openView(app, 'breakdown');
  await choose(app, await app.find('select[data-filter="props"]'), propId);
  await breakdownRows('the renamed prop\'s scenes', (rows) => rows.length === 2 && rows[1]![0] === '3');
  expect(await texts(app, '.breakdown-chip')).toEqual(['Skeleton Key']);
  expect(await texts(app, '.breakdown-table tbody tr td:nth-child(7)')).toEqual(['Skeleton Key', 'Skeleton Key']);
});

test('a row opens the script with the cursor in its heading, scrolled into view', async () => {
  await app.clickOn(`.breakdown-table tbody tr[data-block="${script.content.length - 2}"] .breakdown-number`);
  const at = await app.waitFor('the cursor in the heading, in sight', async () => (await app.execute<string | null>(() => {
    const anchor = document.getSelection()?.anchorNode;
    const element = anchor instanceof Element ? anchor : anchor?.parentElement;
    const heading = element?.closest('.scene-heading');
    if (!heading) return null;
    const box = heading.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight ? heading.textContent : null;
  })) ?? undefined);
  expect(at).toBe('INT. HALL - CONTINUOUS');
  expect((await storeView(app)).view).toBe('script');
});

test('a report shows as a table and exports its CSV through the save dialog', async () => {
  await openView(app, 'breakdown');
  await app.clickOn('.reports-menu > button');
  // No timeline days: no day out of days.
  expect(await texts(app, '.reports-menu-list button')).toEqual(
    ['Scene list', 'Cast by scene', 'Scenes by character', 'Props by scene', 'Locations by scene']);
  await app.clickOn('.reports-menu-list button[data-report="props"]');
  const rows = await app.waitFor('the report', async () => {
    const found = await app.execute<string[][]>(() =>
      [...document.querySelectorAll('.report-table tr')].map((tr) => [...tr.children].map((cell) => cell.textContent ?? '')));
    return found.length > 1 ? found : undefined;
  });
  expect(rows.some((row) => row.includes('Skeleton Key'))).toBe(true);

  await app.clickOn('.report-actions button:nth-of-type(2)');
  const path = join(folder, 'props.csv');
  const csv = await app.waitFor('the CSV file', () => {
    try {
      return readFileSync(path, 'utf8') || undefined;
    } catch {
      return undefined;
    }
  });
  expect(app.logOf('save_dialog')[0]).toMatchObject({ filters: [{ name: 'CSV Table', extensions: ['csv'] }] });
  // The file holds the same table as the dialog, record by record.
  expect(csv.endsWith('\r\n')).toBe(true);
  expect(parseCsv(csv)).toEqual(rows);

  await app.sendKeys(await app.find('.report-dialog'), '\uE00C'); // Escape
  expect(await app.execute(() => document.querySelector('.report-dialog') === null)).toBe(true);
});


test('a budget line linked to the prop puts a share of its estimate on each of the prop\'s scenes', async () => {
  await store(app, 'updateProjectData', { budget: [{ id: 'b1', category: 'Production', description: 'Key', estimated: 300, actual: 0, notes: '' }] });
  const propId = (await storeView(app)).data.props[0].id as string;
  await openView(app, 'budget');
  await choose(app, await app.find('.budget-links-add'), `prop:${propId}`);
  expect((await storeView(app)).data.budget[0].links).toEqual([{ kind: 'prop', id: propId }]);
  expect(await texts(app, '.budget-link-chip')).toEqual(['Skeleton Key']);

  await openView(app, 'breakdown');
  await breakdownRows('the costs', (rows) => rows.length === 3);
  const costs = await app.waitFor('the cost column', async () => {
    const cells = await texts(app, '.breakdown-table tbody .breakdown-cost');
    return cells.length === 3 ? cells : undefined;
  });
  expect(costs).toEqual(['₹150.00', '', '₹150.00']);
});
