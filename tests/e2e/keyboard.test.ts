// Keyboard use in the real app, pressed on the X keyboard: checklist tasks and Escape on the dialogs.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { openView, present, storeView } from './harness/views';

// xdotool key names for plain text.
const typed = (text: string) => [...text].map((c) => (c === ' ' ? 'space' : c));
const focused = (app: App) =>
  app.execute<{ className: string; label: string | null; value: string | null; index: string | null }>(() => {
    const e = document.activeElement as HTMLInputElement | null;
    return {
      className: e?.className ?? '',
      label: e?.getAttribute('aria-label') ?? null,
      value: e instanceof HTMLInputElement ? e.value : null,
      index: e?.getAttribute('data-task-index') ?? null,
    };
  });

let app: App;
beforeAll(async () => {
  app = await launchApp();
  await app.clickOn('.home-card.new');
});
afterAll(() => app?.close());

// Regression: Add Task kept the focus, so typed text went nowhere and every space added another empty task.
test('checklist tasks: a new task takes the focus, Enter adds one below, Backspace in an empty one removes it', async () => {
  await openView(app, 'checklists');
  await app.clickOn('.list-detail-header [aria-label="Add"]');
  const texts = async () => ((await storeView(app)).data.checklists[0].items as { text: string }[]).map((t) => t.text);

  await app.clickOn('.checklist-add-task');
  await app.keyboard(...typed('Book the ferry'), 'Return', ...typed('Ask about permits'));
  expect(await texts()).toEqual(['Book the ferry', 'Ask about permits']);

  await app.keyboard('Return');
  expect(await texts()).toEqual(['Book the ferry', 'Ask about permits', '']);
  await app.keyboard('BackSpace', ...typed(' today'));
  expect(await texts()).toEqual(['Book the ferry', 'Ask about permits today']);

  // Enter in the first task puts the new one right below it, not at the end.
  await app.click((await app.findAll('.checklist-task-text'))[0]!);
  await app.keyboard('End', 'Return', ...typed('Call the port'));
  expect(await texts()).toEqual(['Book the ferry', 'Call the port', 'Ask about permits today']);

  // Backspace in an empty first task: the one that moves up takes the focus; with none left, Add Task.
  await app.click((await app.findAll('.checklist-task-text'))[0]!);
  await app.keyboard('ctrl+a', 'BackSpace', 'BackSpace');
  expect(await texts()).toEqual(['Call the port', 'Ask about permits today']);
  expect(await focused(app)).toMatchObject({ index: '0', value: 'Call the port' });
  await app.keyboard('ctrl+a', 'BackSpace', 'BackSpace', 'ctrl+a', 'BackSpace', 'BackSpace');
  expect(await texts()).toEqual([]);
  expect((await focused(app)).className).toBe('checklist-add-task');
});

describe('Escape closes the dialogs and gives the focus back', () => {
  test.each([
    ['settings', '[aria-label="Settings"]', '.settings-box', 'Settings'],
    ['export', '[aria-label="Export Options"]', '.export-box', 'Export Options'],
  ])('%s dialog', async (name, opener, box, backTo) => {
    await openView(app, 'script');
    await app.clickOn(opener);
    if (name === 'export') await app.clickOn('.export-menu [role="menuitem"]'); // Export PDF
    expect(await present(app, box)).toBe(true);
    await app.keyboard('Escape');
    expect(await present(app, box)).toBe(false);
    expect((await focused(app)).label).toBe(backTo);

    // Also after a control inside the dialog took the focus.
    await app.clickOn(opener);
    if (name === 'export') await app.clickOn('.export-menu [role="menuitem"]');
    await app.clickOn(`${box} input[type="checkbox"]`);
    await app.keyboard('Escape');
    expect(await present(app, box)).toBe(false);
  });

  test('export drop-down', async () => {
    await openView(app, 'script');
    await app.clickOn('[aria-label="Export Options"]');
    expect(await present(app, '.export-menu')).toBe(true);
    await app.keyboard('Escape');
    expect(await present(app, '.export-menu')).toBe(false);
  });
});
