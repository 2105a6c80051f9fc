// Find and replace on the 120-page script, the element keys and the shortcuts sheet, with real key presses.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { generateScript, pages120 } from '../../bench/scriptGenerator';
import { type App, launchApp } from './harness/app';
import { openView, present, storeView } from './harness/views';

const script = generateScript(pages120);
const typed = (text: string) => [...text].map((c) => (c === ' ' ? 'space' : c));

// Whole-word matches of `word` in the script, counted the way the find bar counts them: within runs of text.
function wholeWordCount(word: string): number {
  let count = 0;
  for (const block of script.content!)
    for (const child of block.content ?? []) if (child.text) count += child.text.match(new RegExp(`\\b${word}\\b`, 'gi'))?.length ?? 0;
  return count;
}

const scriptText = async () => {
  const data = (await storeView(app)).data;
  return (data.scriptContent.content as { content?: { text?: string }[] }[])
    .map((block) => (block.content ?? []).map((child) => child.text ?? '').join(''))
    .join('\n');
};
const count = () => app.execute<string>(() => document.querySelector('.find-count')?.textContent ?? '');
const activeLabel = () => app.execute<string | null>(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.className ?? null);

let app: App;
beforeAll(async () => {
  app = await launchApp();
  await app.session.setTimeouts({ script: 120_000 });
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown) => {
    (window as any).__reelquillTest.store.getState().updateScriptContent(doc);
  }, script);
  await openView(app, 'script');
  await app.waitFor('the long script', () =>
    app.execute((n: number) => document.querySelectorAll('.ProseMirror > *').length >= n || undefined, script.content!.length));
}, 120_000);
afterAll(() => app?.close());

test('Ctrl+F finds in the whole script; F3, Enter and Shift go through the matches; replace all is one undo step', async () => {
  const total = wholeWordCount('door');
  expect(total).toBeGreaterThan(100);
  const before = await scriptText();

  await app.clickOn('.ProseMirror > :first-child');
  await app.keyboard('ctrl+Home', 'ctrl+f');
  expect(await activeLabel()).toBe('Find');
  await app.keyboard(...typed('door'));
  await app.clickOn('.find-bar [aria-label="Whole Word"]');
  await app.waitFor('the count', async () => (await count()) === `1 of ${total}` || undefined);
  // Every match is drawn, also far below what is on screen, the current one apart.
  expect(await app.execute<number>(() => document.querySelectorAll('.find-match-current').length)).toBe(1);
  const drawn = await app.execute<string[]>(() => [...document.querySelectorAll('.find-match')].map((e) => e.textContent ?? ''));
  expect(drawn.join('').toLowerCase()).toBe('door'.repeat(total));

  await app.click(await app.find('.find-field'));
  await app.keyboard('F3', 'F3');
  expect(await count()).toBe(`3 of ${total}`);
  await app.keyboard('shift+F3');
  expect(await count()).toBe(`2 of ${total}`);
  await app.keyboard('Return');
  expect(await count()).toBe(`3 of ${total}`);
  await app.keyboard('shift+Return', 'shift+Return', 'shift+Return');
  expect(await count()).toBe(`${total} of ${total}`);
  // The editor's selection follows the current match, which is in view.
  // The current match is brought into view.
  const visible = await app.execute<boolean>(() => {
    const box = document.querySelector('.find-match-current')!.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
  expect(visible).toBe(true);

  await app.keyboard('ctrl+h');
  expect(await present(app, '.find-bar [aria-label="Replace with"]')).toBe(true);
  await app.click(await app.find('.find-bar [aria-label="Replace with"]'));
  await app.keyboard(...typed('gate'));
  await app.screenshot('/tmp/p1617-find-bar.png');
  await app.clickOn('.find-bar .find-row + .find-row .find-text-button:last-child');
  await app.waitFor('the replacement', async () => (await count()) === 'No matches' || undefined);
  const replaced = await scriptText();
  expect(replaced.match(/\bgate\b/gi)?.length).toBe(total + (before.match(/\bgate\b/gi)?.length ?? 0));
  expect(replaced).not.toMatch(/\bdoor\b/i);

  await app.keyboard('Escape');
  expect(await present(app, '.find-bar')).toBe(false);
  expect(await app.execute<boolean>(() => document.activeElement?.classList.contains('ProseMirror') ?? false)).toBe(true);
  expect(await app.execute<number>(() => document.querySelectorAll('.find-match').length)).toBe(0);

  await app.keyboard('ctrl+z');
  await app.waitFor('the undo', async () => ((await scriptText()) === before) || undefined);
});

test('Ctrl+2 makes the element under the cursor an Action; Ctrl+1 a Scene Heading again', async () => {
  await app.execute(() => document.querySelector('.ProseMirror > :first-child')!.scrollIntoView());
  await app.clickOn('.ProseMirror > :first-child');
  const firstType = async () => (await storeView(app)).data.scriptContent.content[0].type as string;
  expect(await firstType()).toBe('sceneHeading');
  await app.keyboard('ctrl+2');
  await app.waitFor('Action', async () => (await firstType()) === 'action' || undefined);
  expect(await app.execute<string>(() => (document.querySelector('.format-select') as HTMLSelectElement).value)).toBe('action');
  await app.keyboard('ctrl+1');
  await app.waitFor('Scene Heading', async () => (await firstType()) === 'sceneHeading' || undefined);
});

test('Ctrl+/ and the settings button open the shortcuts sheet; Escape closes it', async () => {
  await app.keyboard('ctrl+slash');
  expect(await present(app, '[role="dialog"][aria-label="Keyboard Shortcuts"]')).toBe(true);
  const rows = await app.execute<string[]>(() => [...document.querySelectorAll('.shortcuts-body tr')].map((r) => r.textContent ?? ''));
  expect(rows).toEqual(expect.arrayContaining(['Ctrl+2Action', 'Ctrl+FFind', 'Ctrl+Shift+OScene navigator', 'Ctrl+/This list']));
  await app.screenshot('/tmp/p1617-shortcuts.png');
  await app.keyboard('Escape');
  expect(await present(app, '.shortcuts-sheet')).toBe(false);

  await app.clickOn('[aria-label="Settings"]');
  await app.clickOn('.settings-shortcuts-button');
  expect(await present(app, '.settings-box')).toBe(false);
  expect(await present(app, '.shortcuts-sheet')).toBe(true);
  await app.keyboard('Escape');
  expect(await present(app, '.shortcuts-sheet')).toBe(false);
});
