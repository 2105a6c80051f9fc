// The scene navigator beside the script (open with Ctrl+Shift+O, go to a scene, drag a scene to a new place
// and undo it, filter) and the Characters view's offer to add the speakers the list lacks.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { openView, storeView, texts } from './harness/views';

let app: App;
const shots = mkdtempSync(join(tmpdir(), 'reelquill-navigator-'));

const block = (type: string, text: string, attrs?: Record<string, unknown>) => ({ type, ...(attrs && { attrs }), content: [{ type: 'text', text }] });
const places = ['KITCHEN', 'GARDEN', 'STATION', 'ROOFTOP', 'HARBOUR', 'ATTIC'];

// Six scenes of different lengths, the second with a synopsis; ANNA, BEN and CARL speak.
function script() {
  const content: unknown[] = [block('transition', 'FADE IN:')];
  places.forEach((place, i) => {
    content.push(block('sceneHeading', `INT. ${place} - ${i % 2 ? 'NIGHT' : 'DAY'}`));
    if (i === 1) content.push(block('paragraph', 'Ben finds the letter', { synopsis: true }));
    for (let n = 0; n <= i * 2; n++) {
      content.push(block('action', `The light in the ${place.toLowerCase()} changes as the afternoon wears on, slowly.`));
      content.push(block('character', n % 2 ? 'BEN' : 'ANNA'), block('dialogue', 'We should go before it gets dark.'));
    }
    if (i === 4) content.push(block('character', 'CARL (V.O.)'), block('dialogue', 'Too late.'));
  });
  return { type: 'doc', content };
}

const headings = async () =>
  ((await storeView(app)).data.scriptContent.content as { type: string; content?: { text: string }[] }[])
    .filter((b) => b.type === 'sceneHeading')
    .map((b) => /INT\. (\w+)/.exec(b.content![0]!.text)![1]);
const rowHeadings = () => texts(app, '.scene-row .scene-row-heading');
const currentRow = () => app.execute<string | null>(() => document.querySelector('.scene-row.current .scene-row-heading')?.textContent ?? null);
// The heading the cursor is in, as the page's selection says.
const caretHeading = () =>
  app.execute<string | null>(() => {
    const node = window.getSelection()?.anchorNode;
    const element = node instanceof Element ? node : node?.parentElement;
    return element?.closest('.scene-heading')?.textContent ?? null;
  });

beforeAll(async () => {
  app = await launchApp();
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown) => {
    const s = (window as any).__reelquillTest.store.getState();
    s.updateScriptContent(doc);
  }, script());
  await app.execute(() => {
    const s = (window as any).__reelquillTest.store.getState();
    s.updateProjectData?.({ characters: [{ id: 'a1', name: 'Anna', role: '', age: '', description: '', notes: '', photoDataUrl: null }] });
  });
  await openView(app, 'script');
  await app.find('.ProseMirror .scene-heading');
});
afterAll(() => app?.close());

test('Ctrl+Shift+O opens the navigator with every scene, its page and eighths; the state is kept in the settings', async () => {
  await app.click(await app.find('.ProseMirror .action'));
  await app.keyboard('ctrl+shift+o');
  await app.find('.scene-navigator');
  expect(await rowHeadings()).toEqual(places.map((p, i) => `INT. ${p} - ${i % 2 ? 'NIGHT' : 'DAY'}`));
  expect(await texts(app, '.scene-row-number')).toEqual(['1', '2', '3', '4', '5', '6']);
  expect(await texts(app, '.scene-row-synopsis')).toEqual(['Ben finds the letter']);
  // Pages and eighths come from the host's scene model.
  await app.waitFor('the pages', () => app.execute(() => !document.body.textContent!.includes('p. –')));
  const pages = (await texts(app, '.scene-row-page')).map((t) => Number(t.replace('p. ', '')));
  expect(pages[0]).toBe(1);
  expect(pages).toEqual([...pages].sort((a, b) => a - b));
  expect(pages[5]).toBeGreaterThan(1);
  for (const eighths of await texts(app, '.scene-row-eighths')) expect(eighths).toMatch(/^(\d+|\d+ [1-7]\/8|[1-7]\/8)$/);
  const settings = await app.execute(() => (window as any).__reelquillTest.store.getState().globalSettings.sceneNavigatorOpen);
  expect(settings).toBe(true);
  // The cursor is in the first scene's action.
  expect(await currentRow()).toBe('INT. KITCHEN - DAY');

  await app.screenshot(join(shots, 'navigator-light.png'));
  await app.execute(() => (window as any).__reelquillTest.store.getState().setGlobalSettings({ theme: 'dark' }));
  await app.screenshot(join(shots, 'navigator-dark.png'));
  await app.execute(() => (window as any).__reelquillTest.store.getState().setGlobalSettings({ theme: 'light' }));
  console.log(`navigator screenshots in ${shots}`);
});

test('a click on a scene puts the cursor in its heading and shows it', async () => {
  const rows = await app.findAll('.scene-row');
  await app.click(rows[4]!);
  await app.waitFor('the cursor in HARBOUR', async () => (await caretHeading()) === 'INT. HARBOUR - DAY' || undefined);
  expect(await currentRow()).toBe('INT. HARBOUR - DAY');
  const seen = await app.execute<boolean>(() => {
    const heading = [...document.querySelectorAll('.ProseMirror .scene-heading')].find((e) => e.textContent!.includes('HARBOUR'))!;
    const box = heading.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
  expect(seen).toBe(true);
});

test('dragging a scene moves the whole scene; one Ctrl+Z puts it back', async () => {
  const before = (await storeView(app)).data.scriptContent.content.length;
  const rows = await app.findAll('.scene-row');
  const from = await app.rect(rows[0]!);
  const to = await app.rect(rows[3]!);
  const x = Math.round(from.x + from.width / 2);
  await app.actions({
    pointer: [
      { type: 'pause', duration: 600 },
      { type: 'pointerMove', x, y: Math.round(from.y + from.height / 2) },
      { type: 'pointerDown' },
      { type: 'pointerMove', x, y: Math.round(from.y + from.height / 2) + 10, duration: 100 },
      // The lower half of the fourth row: the gap after it.
      { type: 'pointerMove', x, y: Math.round(to.y + to.height * 0.75), duration: 200 },
      { type: 'pointerUp' },
    ],
  });
  await app.waitFor('the move', async () => (await headings())[0] === 'GARDEN' || undefined);
  expect(await headings()).toEqual(['GARDEN', 'STATION', 'ROOFTOP', 'KITCHEN', 'HARBOUR', 'ATTIC']);
  expect(await rowHeadings()).toEqual(['INT. GARDEN - NIGHT', 'INT. STATION - DAY', 'INT. ROOFTOP - NIGHT', 'INT. KITCHEN - DAY', 'INT. HARBOUR - DAY', 'INT. ATTIC - NIGHT']);
  // The scene came whole: no block gained or lost; the cursor went with it.
  expect((await storeView(app)).data.scriptContent.content.length).toBe(before);
  expect(await caretHeading()).toBe('INT. KITCHEN - DAY');
  // Numbers follow the new order.
  expect(await texts(app, '.scene-row-number')).toEqual(['1', '2', '3', '4', '5', '6']);

  await app.keyboard('ctrl+z');
  await app.waitFor('the undo', async () => (await headings())[0] === 'KITCHEN' || undefined);
  expect(await headings()).toEqual(places);
  expect(await rowHeadings()).toEqual(places.map((p, i) => `INT. ${p} - ${i % 2 ? 'NIGHT' : 'DAY'}`));
});

test('the filter narrows the list by text', async () => {
  const filter = await app.find('.scene-navigator-filter');
  await app.sendKeys(filter, 'night');
  expect(await rowHeadings()).toEqual(['INT. GARDEN - NIGHT', 'INT. ROOFTOP - NIGHT', 'INT. ATTIC - NIGHT']);
  await app.sendKeys(filter, ' letter');
  expect(await rowHeadings()).toEqual(['INT. GARDEN - NIGHT']);
  await app.execute((e: HTMLInputElement) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(e, 'zzz');
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, filter);
  expect(await texts(app, '.scene-navigator-empty')).toEqual(['No scene matches the filter.']);
});

test('the toolbar button closes it', async () => {
  await app.clickOn('[aria-label="Scene Navigator"]');
  await app.waitFor('the panel gone', () => app.execute(() => document.querySelector('.scene-navigator') === null));
  const settings = await app.execute(() => (window as any).__reelquillTest.store.getState().globalSettings.sceneNavigatorOpen);
  expect(settings).toBe(false);
});

test('Characters offers the speakers it lacks, adds them all, and shows each one\'s figures', async () => {
  await openView(app, 'characters');
  await app.waitFor('the offer', () => app.execute(() => document.querySelector('.unlisted-speakers') !== null));
  expect(await texts(app, '.unlisted-speakers')).toEqual(['2 speaking characters are not in the list: Add all']);
  await app.screenshot(join(shots, 'characters-offer.png'));
  await app.clickOn('.unlisted-speakers button');
  await app.waitFor('the new records', async () => ((await storeView(app)).data.characters.length === 3 || undefined));
  const names = (await storeView(app)).data.characters.map((c: { name: string }) => c.name);
  expect(names).toEqual(['Anna', 'BEN', 'CARL']);
  await app.waitFor('the offer gone', () => app.execute(() => document.querySelector('.unlisted-speakers') === null));

  // BEN speaks in scenes 2 to 6: one cue in the second, two in the third...
  await app.click((await app.findAll('.list-row'))[1]!);
  const figures = await app.find('.character-figures');
  await app.waitFor('BEN\'s figures', async () => ((await app.text(figures)).includes('5') || undefined));
  expect((await texts(app, '.character-figures > div')).map((t) => t.replace(/\s+/g, ' '))).toEqual([
    '5scenes', '15cues', '105words of dialogue',
  ]);
  await app.screenshot(join(shots, 'characters-figures.png'));
});
