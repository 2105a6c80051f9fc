// Completion of cues and scene headings in the real editor, and the automatic (CONT'D) on the Standard pages.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { store } from './harness/views';

let app: App;
const keys = { enter: '\uE007', tab: '\uE004', escape: '\uE00C', down: '\uE015' };
const text = (value: string) => ({ type: 'text', text: value });
const block = (type: string, value: string) => ({ type, content: value ? [text(value)] : [] });

const blocks = () =>
  app.execute<string[][]>(() =>
    ((window as any).__reelquillTest.store.getState().projectData.scriptContent.content as any[]).map((b) => [
      b.type,
      (b.content ?? []).map((c: { text?: string }) => c.text ?? '').join(''),
    ]),
  );
const rows = () => app.execute<string[]>(() => [...document.querySelectorAll('.completion-popup .mention-label')].map((e) => e.textContent ?? ''));
const format = () => app.execute<string>(() => (document.querySelector('.format-select') as HTMLSelectElement).value);
const type = async (keysToSend: string) => {
  await app.sendKeys(await app.find('.ProseMirror'), keysToSend);
  await app.settle();
};

// The script, then the cursor at the end of its last block (a speech) and one Enter: an empty action.
async function startAfter(content: object[]): Promise<void> {
  await store(app, 'updateScriptContent', { type: 'doc', content });
  await app.settle();
  await app.execute(() => {
    const blocks = document.querySelectorAll('.ProseMirror > *');
    const last = blocks[blocks.length - 2] ?? blocks[blocks.length - 1]!;
    const range = document.createRange();
    range.selectNodeContents(last);
    range.collapse(false);
    (document.querySelector('.ProseMirror') as HTMLElement).focus();
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
  });
  await app.settle();
  await type(keys.enter);
}

const scene = [
  block('sceneHeading', 'INT. KITCHEN - NIGHT'),
  block('character', 'MARA'), block('dialogue', 'Hello.'),
  block('character', 'JOHN'), block('dialogue', 'Hi.'),
  block('character', 'MARA'), block('dialogue', 'Again.'),
];

beforeAll(async () => {
  app = await launchApp();
  await app.clickOn('.home-card.new');
  await store(app, 'updateProjectData', { characters: [{ id: '1', name: 'Mathilde' }], locations: [{ id: '2', name: 'Attic' }] });
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor('the editor', () => app.execute<boolean>(() => !!document.querySelector('.ProseMirror')));
});
afterAll(() => app?.close());

describe('completion', () => {
  test('a cue: the names used most come first, the Characters module after; Tab accepts, Enter then flows to dialogue', async () => {
    await startAfter(scene);
    await type(keys.tab);
    expect(await format()).toBe('character');
    await type('ma');
    expect(await rows()).toEqual(['MARA', 'MATHILDE']);
    if (process.env.REELQUILL_LOOKS_DIR) await app.screenshot(`${process.env.REELQUILL_LOOKS_DIR}/completion-cue.png`);
    await type(keys.tab);
    expect(await rows()).toEqual([]);
    await type(keys.enter + 'Fine.');
    expect((await blocks()).slice(-3, -1)).toEqual([['character', 'MARA'], ['dialogue', 'Fine.']]);
  });

  test('"(" offers the extensions; the arrows move, Enter accepts', async () => {
    await startAfter(scene);
    await type(keys.tab + 'john (');
    expect(await rows()).toEqual(['V.O.', 'O.S.', 'O.C.', "CONT'D"]);
    await type(keys.down + keys.enter);
    expect(await format()).toBe('character');
    await type(keys.enter);
    expect(await format()).toBe('dialogue');
    expect((await blocks()).slice(-3, -2)).toEqual([['character', 'john (O.S.)']]);
  });

  test('a heading: the prefix, then the location, then the time of day', async () => {
    await startAfter(scene);
    await type(keys.enter); // an empty action: a heading follows
    expect(await format()).toBe('sceneHeading');
    await type('e');
    expect(await rows()).toEqual(['EXT.']);
    await type(keys.tab);
    expect(await rows()).toEqual(['KITCHEN', 'ATTIC']);
    await type('a' + keys.tab + ' - ');
    expect(await rows()).toEqual(['NIGHT', 'DAY', 'CONTINUOUS', 'LATER', 'MOMENTS LATER']);
    await type('d' + keys.enter);
    await type(keys.enter);
    expect(await format()).toBe('action');
    expect((await blocks()).slice(-3, -2)).toEqual([['sceneHeading', 'EXT. ATTIC - DAY']]);
  });

  test('with nothing offered, or the popup dismissed, Enter and Tab do what they always do', async () => {
    await startAfter(scene);
    await type(keys.tab + 'zed');
    expect(await rows()).toEqual([]);
    await type(keys.enter);
    expect(await format()).toBe('dialogue');
    await type('Yes.' + keys.enter + keys.tab + 'j');
    expect(await rows()).toEqual(['JOHN']);
    await type(keys.escape);
    expect(await rows()).toEqual([]);
    await type(keys.tab);
    expect(await format()).toBe('dialogue');
  });
});

test("the Standard pages show the engine's (CONT'D) after a continued speech, and the setting takes it away", async () => {
  await store(app, 'updateMetadata', { pageLayout: 'classic' });
  await app.settle();
  await store(app, 'updateScriptContent', {
    type: 'doc',
    content: [...scene.slice(0, 5), block('action', 'He goes.'), block('character', 'john (V.O.)'), block('dialogue', 'Later.')],
  });
  await app.settle();
  await store(app, 'updateMetadata', { pageLayout: 'standard' });
  const added = () => app.execute<string[]>(() =>
    [...document.querySelectorAll('.ProseMirror .character')].map((cue) => (cue.textContent ?? '').toUpperCase()));
  await app.waitFor('the continued cue', async () => ((await added()).includes("JOHN (V.O.) (CONT'D)") ? true : undefined), 20_000);
  expect(await added()).toEqual(['MARA', 'JOHN', "JOHN (V.O.) (CONT'D)"]);
  if (process.env.REELQUILL_LOOKS_DIR) await app.screenshot(`${process.env.REELQUILL_LOOKS_DIR}/completion-contd.png`);
  expect((await blocks()).find(([kind, value]) => kind === 'character' && !!value?.startsWith('john'))).toEqual(['character', 'john (V.O.)']);
  // The settings dialog's project section turns it off (and the project stores false).
  await app.clickOn('[aria-label="Settings"]');
  const box = await app.find(`input[aria-label="Add (CONT'D) to continued speeches"]`);
  expect(await app.property(box, 'checked')).toBe(true);
  if (process.env.REELQUILL_LOOKS_DIR) await app.screenshot(`${process.env.REELQUILL_LOOKS_DIR}/completion-setting.png`);
  await app.click(box);
  await app.clickOn('.settings-header [aria-label="Close"]');
  await app.waitFor('no continued cue', async () => ((await added()).includes('JOHN (V.O.)') ? true : undefined), 20_000);
  expect(await app.execute(() => (window as any).__reelquillTest.store.getState().projectData.metadata.autoContd)).toBe(false);
});
