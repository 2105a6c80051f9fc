// The window's frame around the views: navigation, the toolbar, themes, settings and the error page.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';

const views = ['dashboard', 'script', 'breakdown', 'characters', 'locations', 'props', 'moodboard', 'checklists', 'budget', 'timeline', 'documents'];

type StoreView = { view: string; dirty: boolean; settings: Record<string, unknown> };
const state = (app: App) =>
  app.execute<StoreView>(() => {
    const store = (window as unknown as { __reelquillTest: { store: { getState(): Record<string, unknown> } } }).__reelquillTest.store;
    const s = store.getState() as { currentView: string; isDirty: boolean; globalSettings: Record<string, unknown> };
    return { view: s.currentView, dirty: s.isDirty, settings: s.globalSettings };
  });
const present = (app: App, css: string) => app.execute<boolean>((c: string) => document.querySelector(c) !== null, css);
const toolbarTitle = (app: App) => app.execute<string | undefined>(() => document.querySelector('.toolbar-title')?.textContent);
const theme = (app: App) => app.execute<string | null>(() => document.documentElement.getAttribute('data-theme'));

describe('a project in the window', () => {
  let app: App;
  beforeAll(async () => {
    // Showing the script marks the project dirty, so the second New Project asks first; OK goes on.
    app = await launchApp({ dialogs: { confirm: [true] } });
    await app.clickOn('.home-card.new');
    await app.waitFor('the dashboard', async () => (await state(app)).view === 'dashboard' || undefined);
  });
  afterAll(() => app?.close());

  // Else the Script view's first layout would set the whole script in a fallback font and again once it arrived.
  test('the screenplay font is in before the Script view is first shown', async () => {
    const faces = await app.execute<string[]>(() =>
      [...(document.fonts as unknown as Iterable<FontFace>)]
        .filter((face) => face.family.replace(/"/g, '') === 'Courier Prime' && face.unicodeRange.toUpperCase().startsWith('U+0-FF'))
        .map((face) => `${face.weight} ${face.style} ${face.status}`)
        .sort());
    expect(faces).toEqual(['400 italic loaded', '400 normal loaded', '700 italic loaded', '700 normal loaded']);
    expect(await present(app, '.script-view')).toBe(false);
  });

  test('every sidebar item shows its view and marks itself active; Close Project returns home', async () => {
    for (const id of views) {
      await app.clickOn(`.sidebar-item[data-view="${id}"]`);
      const shown = await app.execute<{ active: (string | undefined)[]; formatSelect: boolean; view: string }>((v: string) => ({
        active: [...document.querySelectorAll('.sidebar-item.active')].map((e) => (e as HTMLElement).dataset.view),
        formatSelect: document.querySelector('.format-select') !== null,
        view: v,
      }), id);
      expect(shown).toEqual({ active: [id], formatSelect: id === 'script', view: id });
      expect((await state(app)).view).toBe(id);
    }
    await app.clickOn('.sidebar-close');
    expect((await state(app)).view).toBe('home');
    expect(await present(app, '.home-screen')).toBe(true);
    await app.clickOn('.home-card.new');
    await app.waitFor('the new project', async () => (await state(app)).view === 'dashboard' || undefined);
  });

  test('an edit marks the title with " *"; an empty title shows "Untitled"', async () => {
    await app.clickOn('.sidebar-item[data-view="dashboard"]');
    expect(await toolbarTitle(app)).toBe('Untitled Project');
    const title = await app.find('.dashboard-title');
    await app.execute(() => ((document.querySelector('.dashboard-title') as HTMLInputElement).select()));
    await app.sendKeys(title, '\uE017'); // Delete
    expect(await toolbarTitle(app)).toBe('Untitled *');
    await app.sendKeys(title, 'Night Train');
    expect(await toolbarTitle(app)).toBe('Night Train *');
  });

  test('the export menu opens and closes with its button, a press outside, and an entry', async () => {
    const menuOpen = () => present(app, '.export-menu');
    await app.clickOn('[aria-label="Export Options"]');
    expect(await menuOpen()).toBe(true);
    await app.clickOn('[aria-label="Export Options"]');
    expect(await menuOpen()).toBe(false);
    await app.clickOn('[aria-label="Export Options"]');
    await app.clickOn('.toolbar-title');
    expect(await menuOpen()).toBe(false);
    await app.clickOn('[aria-label="Export Options"]');
    await app.clickOn('.export-menu button:first-child'); // "Export PDF" opens the export dialog
    expect(await menuOpen()).toBe(false);
    expect(await present(app, '.export-overlay')).toBe(true);
    await app.clickOn('.export-cancel');
  });

  test('the theme switches both ways from the toolbar and from the settings dialog, without dirtying', async () => {
    await app.execute(() => (window as unknown as { __reelquillTest: { store: { getState(): { setIsDirty(v: boolean): void } } } }).__reelquillTest.store.getState().setIsDirty(false));
    expect(await theme(app)).toBe('light');
    await app.clickOn('[aria-label="Toggle Theme"]');
    expect(await theme(app)).toBe('dark');
    expect(await present(app, '[aria-label="Toggle Theme"] .lucide-sun')).toBe(true);
    await app.screenshot(join(app.temp, 'dark.png'));
    await app.clickOn('[aria-label="Toggle Theme"]');
    expect(await theme(app)).toBe('light');

    await app.clickOn('[aria-label="Settings"]');
    await app.execute(() => {
      const select = document.querySelector('select[aria-label="Theme"]') as HTMLSelectElement;
      const setValue = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!;
      setValue.call(select, 'dark');
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(await theme(app)).toBe('dark');
    expect(await present(app, '[aria-label="Toggle Theme"] .lucide-sun')).toBe(true); // one shared value
    await app.clickOn('.settings-header [aria-label="Close"]');
    expect(await present(app, '.settings-overlay')).toBe(false);
    const s = await state(app);
    expect([s.settings.theme, s.dirty]).toEqual(['dark', false]);
    await app.clickOn('[aria-label="Toggle Theme"]');
  });
});

test('settings survive a restart and the stored theme applies at start', async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'reelquill-settings-'));
  try {
    const first = await launchApp({ dataDir });
    await first.clickOn('[aria-label="Global Settings"]');
    await first.execute(() => {
      const set = (label: string, value: string) => {
        const input = document.querySelector(`[aria-label="${label}"]`) as HTMLInputElement | HTMLSelectElement;
        const proto = input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
        Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(input, value);
        input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
      };
      set('Theme', 'dark');
      set('Editor Font Size', '20');
      set('Budget Currency Symbol', '€');
    });
    expect((await state(first)).settings).toMatchObject({ theme: 'dark', fontSize: 20, currency: '€' });
    await first.close();

    const second = await launchApp({ dataDir });
    try {
      expect(await theme(second)).toBe('dark');
      expect((await state(second)).settings).toEqual({ autoSave: 5, fontSize: 20, theme: 'dark', spellcheck: true, currency: '€' });
      await second.clickOn('[aria-label="Global Settings"]');
      const shown = await second.execute<unknown[]>(() => [
        (document.querySelector('[aria-label="Theme"]') as HTMLSelectElement).value,
        document.querySelector('.settings-slider-value')?.textContent,
      ]);
      expect(shown).toEqual(['dark', '20px']);
    } finally {
      await second.close();
    }
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});

test('a failure while drawing replaces the window with the error page', async () => {
  const app = await launchApp();
  try {
    await app.execute(() => (window as unknown as { __reelquillTest: { breakRendering(): void } }).__reelquillTest.breakRendering());
    const page = await app.waitFor('the error page', () =>
      app.execute<{ heading: string; details: string; titleBar: boolean } | undefined>(() => {
        const heading = document.querySelector('.error-page h2')?.textContent;
        return heading ? { heading, details: document.querySelector('.error-page details')?.textContent ?? '', titleBar: document.querySelector('.title-bar') !== null } : undefined;
      }),
    );
    expect(page.heading).toBe('Something went wrong.');
    expect(page.details).toContain('Error: Drawing failed on request of a test');
    expect(page.details).toMatch(/\n\S+@reelquill:\/\/app\/assets\//); // the component trace
    expect(page.titleBar).toBe(false);
  } finally {
    await app.close();
  }
});
