// The script view in the real web view: typing with Enter and Tab, the element select, the context
// menu, the dirty mark on opening, and the title page fields.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';

type Block = { type: string; content?: Array<{ type: string; text?: string }> };
type Snapshot = { view: string; dirty: boolean; metadata: Record<string, unknown>; script: { content: Block[] } | null };

let app: App;
const snapshot = () =>
  app.execute<Snapshot>(() => {
    const s = (window as unknown as { __reelquillTest: { store: { getState(): any } } }).__reelquillTest.store.getState();
    return { view: s.currentView, dirty: s.isDirty, metadata: s.projectData.metadata, script: s.projectData.scriptContent };
  });
const blocks = async () =>
  ((await snapshot()).script?.content ?? []).map((b) => [b.type, (b.content ?? []).map((c) => c.text ?? '').join('')]);
const format = () => app.execute<string>(() => (document.querySelector('.format-select') as HTMLSelectElement).value);
const editor = () => app.find('.ProseMirror');
const keys = { enter: '\uE007', tab: '\uE004' };

beforeAll(async () => {
  app = await launchApp();
  await app.clickOn('.home-card.new');
});
afterAll(() => app?.close());

test('opening the script view loads the sample and marks the project dirty without an edit', async () => {
  expect((await snapshot()).dirty).toBe(false);
  await app.clickOn('.sidebar-item[data-view="script"]');
  await app.waitFor('the editor', async () => ((await snapshot()).script ? true : undefined));
  expect((await snapshot()).dirty).toBe(true);
  expect((await blocks()).map(([type]) => type).slice(0, 5)).toEqual(['sceneHeading', 'action', 'character', 'parenthetical', 'dialogue']);
});

test('Enter and Tab move through the element types as one writes', async () => {
  await app.click(await editor());
  await app.keyboard('ctrl+a', 'Delete');
  await app.execute(() => window.dispatchEvent(new CustomEvent('reelquill-change-format', { detail: 'sceneHeading' })));
  await app.sendKeys(await editor(), 'int. house - night' + keys.enter);
  expect(await format()).toBe('action');
  await app.sendKeys(await editor(), keys.tab); // an empty action becomes a character
  expect(await format()).toBe('character');
  await app.sendKeys(await editor(), 'John' + keys.enter + 'Hello there.' + keys.enter);
  expect(await format()).toBe('action');
  await app.sendKeys(await editor(), keys.enter); // an empty action: a scene heading follows
  expect(await format()).toBe('sceneHeading');
  expect((await blocks()).slice(0, 5)).toEqual([
    ['sceneHeading', 'int. house - night'], // capitals are only a display style
    ['character', 'John'],
    ['dialogue', 'Hello there.'],
    ['action', ''],
    ['sceneHeading', ''],
  ]);
  const shown = await app.execute(() => getComputedStyle(document.querySelector('.ProseMirror .scene-heading')!).textTransform);
  expect(shown).toBe('uppercase');
});

test('the toolbar select and the context menu change the type of the element under the cursor', async () => {
  await app.clickOn('.ProseMirror .dialogue');
  await app.execute(() => {
    const select = document.querySelector('.format-select') as HTMLSelectElement;
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!.call(select, 'parenthetical');
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await app.waitFor('the new type', async () => (await format()) === 'parenthetical' || undefined);
  expect((await blocks())[2]).toEqual(['parenthetical', 'Hello there.']);

  // The menu opens where the secondary button was pressed over the text.
  await app.execute(() => {
    const target = document.querySelector('.ProseMirror .parenthetical')!;
    const box = target.getBoundingClientRect();
    target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: box.x + 10, clientY: box.y + 5 }));
  });
  await app.waitFor('the context menu', () => app.execute(() => document.querySelector('.editor-context-menu') !== null || undefined));
  const items = await app.execute<string[]>(() => [...document.querySelectorAll('.editor-context-menu button')].map((b) => b.textContent ?? ''));
  expect(items.slice(0, 7)).toEqual(['Scene Heading', 'Action', 'Character', 'Dialogue', 'Parenthetical', 'Transition', 'Shot']);
  await app.clickOn('.editor-context-menu button:nth-of-type(4)'); // Dialogue
  await app.waitFor('the menu to close', () => app.execute(() => document.querySelector('.editor-context-menu') === null || undefined));
  expect((await blocks())[2]).toEqual(['dialogue', 'Hello there.']);
});

test('the title page writes title, author and contact into the project on every keystroke', async () => {
  // Typed as input events, one per character, as a keyboard would deliver them.
  await app.execute(() => {
    const type = (css: string, text: string, replace = false) => {
      const field = document.querySelector(css) as HTMLInputElement | HTMLTextAreaElement;
      const proto = field instanceof HTMLInputElement ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
      const set = Object.getOwnPropertyDescriptor(proto, 'value')!.set!;
      let value = replace ? '' : field.value;
      for (const ch of text) {
        value += ch;
        set.call(field, value);
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
    };
    type('.title-page-title', 'Night Train', true);
    type('.title-page-author', 'A. Writer');
    type('.title-page-contact', 'a@writer.example');
  });
  expect((await snapshot()).metadata).toMatchObject({ title: 'Night Train', author: 'A. Writer', contact: 'a@writer.example' });
  expect(await app.execute(() => document.querySelector('.toolbar-title')?.textContent)).toBe('Night Train *');
});
