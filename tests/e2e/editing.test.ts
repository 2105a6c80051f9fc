// The standard edit shortcuts work in the page's text fields (the app has no menu bar to carry
// them). Keys come from the real X keyboard: undo and redo are the host's, which WebDriver's key
// actions never reach.
import { afterAll, beforeAll, beforeEach, expect, test } from 'vitest';
import { type App, diagnosticsPage, launchApp } from './harness/app';

let app: App;
beforeAll(async () => {
  app = await launchApp({ page: diagnosticsPage });
});
afterAll(() => app?.close());

const value = (id: string) => app.execute<string>((i: string) => (document.getElementById(i) as HTMLInputElement).value, id);

// Fresh fields, the text typed as a user would (so it is on the undo stack), the caret in #text.
beforeEach(async () => {
  await app.execute(() => {
    for (const id of ['text', 'path']) {
      const field = document.getElementById(id) as HTMLInputElement;
      field.replaceWith(Object.assign(field.cloneNode() as HTMLInputElement, { value: '' }));
    }
  });
  await app.sendKeys(await app.find('#text'), 'INT. KITCHEN');
});

test('select all, cut, paste, undo and redo', async () => {
  const steps: [string[], string][] = [
    [['ctrl+a', 'ctrl+x'], ''],
    [['ctrl+v'], 'INT. KITCHEN'],
    [['ctrl+v'], 'INT. KITCHENINT. KITCHEN'],
    [['ctrl+z'], 'INT. KITCHEN'],
    [['ctrl+shift+z'], 'INT. KITCHENINT. KITCHEN'],
    [['ctrl+z', 'ctrl+z'], ''],
    [['ctrl+y'], 'INT. KITCHEN'],
  ];
  for (const [keys, expected] of steps) {
    await app.keyboard(...keys);
    expect({ keys, value: await value('text') }).toEqual({ keys, value: expected });
  }
});

test('copy leaves the field as it is, and pastes into another field', async () => {
  await app.keyboard('ctrl+a', 'ctrl+c');
  expect(await value('text')).toBe('INT. KITCHEN');
  await app.click(await app.find('#path'));
  await app.keyboard('ctrl+v');
  expect(await value('path')).toBe('INT. KITCHEN');
});

test('a page that handles Ctrl+Z itself keeps it', async () => {
  await app.execute(() =>
    document.getElementById('text')!.addEventListener('keydown', (e) => {
      if (e.ctrlKey && e.key.toLowerCase() === 'z') e.preventDefault();
    }),
  );
  await app.keyboard('ctrl+z');
  expect(await value('text')).toBe('INT. KITCHEN');
});
