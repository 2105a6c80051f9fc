// Every view of a filled project at the smallest window and a common one, in both themes: nothing runs
// off the window or scrolls sideways, no field collapses, no number breaks across lines, text stays in
// its box, and the floating surfaces hide what lies under them. The window's backdrop follows the
// interface's theme. With REELQUILL_LOOKS_DIR set, every state is also saved as a screenshot there.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { gradientPng } from './harness/pictures';
import { dataUrl, openView, store } from './harness/views';

const shots = process.env.REELQUILL_LOOKS_DIR;
// What the host paints behind the page (host/gtk/appearance.hpp); a WebDriver screenshot leaves it out.
const backdrop = { light: '#f6f5f4', dark: '#1e1c1a' } as const;
type Theme = keyof typeof backdrop;

const sizes = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];
const views = ['dashboard', 'script', 'characters', 'locations', 'props', 'moodboard', 'checklists', 'budget', 'timeline', 'documents'];

const long = 'A long note that goes on well past the width of its column, so that it has to wrap onto further lines to be read whole.';

function sampleData(picture: string) {
  return {
    characters: [
      { id: 'c1', name: 'Margaret Elizabeth Okonkwo-Castellanos', role: 'Protagonist', age: 'Early 40s', description: long, notes: long, photoDataUrl: picture },
      { id: 'c2', name: 'Tom', role: 'Mentor', age: '70', description: '', notes: '', photoDataUrl: null },
    ],
    locations: [
      { id: 'l1', name: 'Abandoned Railway Station Platform Nine', type: 'INT./EXT.', timeOfDay: 'LATE AFTERNOON', address: '1 Station Road, Northfield', description: long, notes: long, photoDataUrl: picture },
    ],
    props: [{ id: 'p1', name: 'Grandfather\'s brass pocket watch', category: 'Prop', owner: 'Margaret, in every scene', description: long, notes: '', photoDataUrl: picture }],
    moodboard: [
      { id: 'm1', url: picture, caption: 'Dusk over the platform' },
      { id: 'm2', url: picture, caption: 'Inspiration' },
      { id: 'm3', url: picture, caption: 'Brass and rust' },
    ],
    checklists: [
      { id: 'k1', title: 'Location scouting before the first day of principal photography', items: [
        { id: 't1', text: 'Call the station master about night access', completed: true },
        { id: 't2', text: long, completed: false },
      ] },
      { id: 'k2', title: 'Casting', items: [] },
    ],
    budget: [
      { id: 'b1', category: 'Post-Production', description: 'Colour grading and conform at the finishing house', estimated: 1234567.5, actual: 987654.25, notes: long },
      { id: 'b2', category: 'Production', description: 'Camera package', estimated: 45000, actual: 52000.75, notes: 'Two extra days' },
    ],
    timeline: [
      { id: 'e1', time: '06:30 AM', title: 'Crew call at the station, breakfast from the truck', location: 'Abandoned Railway Station Platform Nine', notes: long },
      { id: 'e2', time: '11:45 PM', title: 'Wrap', location: '', notes: '' },
    ],
    documents: [
      { id: 'd1', name: 'Location release form signed by the regional railway authority.pdf', type: 'application/pdf', size: 1234567, url: 'data:application/pdf;base64,JVBERi0=', notes: long },
    ],
  };
}

// Everything wrong with the layout of the page as it stands, one line per fault.
function layoutFaults(app: App, skip: string) {
  return app.execute<string[]>((skipSelector: string) => {
    const faults: string[] = [];
    const width = window.innerWidth;
    const label = (e: Element) => {
      const classes = typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : '';
      const aria = e.getAttribute('aria-label');
      return `${e.tagName.toLowerCase()}${classes}${aria ? `[${aria}]` : ''}`;
    };
    const skipped = (e: Element) => skipSelector !== '' && e.closest(skipSelector) !== null;
    for (const e of document.querySelectorAll('#root *')) {
      const box = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      if (box.width === 0 || box.height === 0 || style.visibility === 'hidden' || skipped(e)) continue;
      if (box.left < width && box.right > width + 1) faults.push(`${label(e)} runs ${Math.round(box.right - width)} px off the window`);
      if (['auto', 'scroll'].includes(style.overflowX) && e.scrollWidth > e.clientWidth + 1) {
        faults.push(`${label(e)} scrolls sideways (${e.scrollWidth} > ${e.clientWidth})`);
      }
      const field = e.matches('input:not([type=checkbox]):not([type=radio]):not([type=range]):not([type=file]), select, textarea');
      if (field && box.width < 64) faults.push(`${label(e)} is only ${Math.round(box.width)} px wide`);
      if (e.matches('input[type=number]') && e.scrollWidth > e.clientWidth + 1) faults.push(`${label(e)} hides part of its number`);
      const ownText = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
      if (ownText && !field && style.display !== 'inline' && style.overflowX === 'visible' && e.scrollWidth > e.clientWidth + 1) {
        faults.push(`the text of ${label(e)} spills out of its box (${e.scrollWidth} > ${e.clientWidth})`);
      }
    }
    // A figure ("₹1234567.50", "06:30", "1.2 MB"'s "1.2") is one word that must stay on one line.
    const walker = document.createTreeWalker(document.getElementById('root')!, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent!.trim();
      if (!/^\S*\d\S*$/.test(text) || skipped(node.parentElement!)) continue;
      range.selectNodeContents(node);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (lines.size > 1) faults.push(`"${text}" breaks across ${lines.size} lines`);
    }
    return faults;
  }, skip);
}

// Scrolls every scrolled pane of the view to its end (or to `to`); whether there was one.
const scrollToEnd = (app: App, to?: number) =>
  app.execute<boolean>((top: number | null) => {
    const panes = [...document.querySelectorAll('#root *')].filter((e) => ['auto', 'scroll'].includes(getComputedStyle(e).overflowY) && e.scrollHeight > e.clientHeight + 1);
    for (const pane of panes) pane.scrollTop = top ?? pane.scrollHeight;
    return panes.length > 0;
  }, to ?? null);

// The colour at (x, y) of an X window dump (xwd: a big-endian header, a colour map, then rows of pixels).
function pixelOf(xwd: Buffer, x: number, y: number): string {
  const headerSize = xwd.readUInt32BE(0);
  const byteOrder = xwd.readUInt32BE(28);
  const bitsPerPixel = xwd.readUInt32BE(44);
  const bytesPerLine = xwd.readUInt32BE(48);
  const colours = xwd.readUInt32BE(76);
  if (bitsPerPixel !== 24 && bitsPerPixel !== 32) throw new Error(`xwd: ${bitsPerPixel} bits per pixel`);
  const bytes = bitsPerPixel / 8;
  const at = headerSize + colours * 12 + y * bytesPerLine + x * bytes;
  const value = byteOrder === 0 ? xwd.readUIntLE(at, bytes) : xwd.readUIntBE(at, bytes);
  return `#${(value & 0xffffff).toString(16).padStart(6, '0')}`;
}

let app: App;
const shot = async (name: string, theme: Theme) => {
  if (shots) await app.screenshot(join(shots, `${name}.png`), { backdrop: backdrop[theme] });
};
const settle = () => app.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

beforeAll(async () => {
  app = await launchApp();
  await app.clickOn('.home-card.new');
  const picture = dataUrl('image/png', gradientPng(64, 48, [200, 120, 60], [60, 90, 160]));
  await store(app, 'updateProjectData', sampleData(picture));
  await store(app, 'setGlobalSettings', { currency: '₹' });
});
afterAll(() => app?.close());

describe.each(sizes)('at $width × $height', (size) => {
  beforeAll(async () => {
    await app.setWindowRect(size);
    await app.waitFor('the window size', () => app.execute<number>(() => window.innerWidth).then((w) => (Math.abs(w - size.width) < 60 ? w : undefined)));
  });

  test.each(['light', 'dark'] as const)('every view in the %s theme fits the window', async (theme) => {
    await store(app, 'setGlobalSettings', { theme });
    const found: string[] = [];
    for (const view of views) {
      await openView(app, view);
      if (view === 'script') {
        await app.waitFor('the script', () => app.execute(() => document.querySelector('.ProseMirror .scene-heading') !== null || undefined));
      }
      // Open the first record, as a user would, in the list-and-detail views.
      if (await app.execute(() => document.querySelector('.list-row') !== null && document.querySelector('.list-detail-none') !== null)) {
        await app.clickOn('.list-row');
      }
      await settle();
      found.push(...(await layoutFaults(app, '')).map((f) => `${view}: ${f}`));
      await shot(`${size.width}x${size.height}-${theme}-${view}`, theme);
      if (shots && (await scrollToEnd(app))) {
        await shot(`${size.width}x${size.height}-${theme}-${view}-end`, theme);
        await scrollToEnd(app, 0);
      }
    }
    await store(app, 'setCurrentView', 'home');
    await settle();
    found.push(...(await layoutFaults(app, '')).map((f) => `home: ${f}`));
    await shot(`${size.width}x${size.height}-${theme}-home`, theme);
    await store(app, 'setCurrentView', 'dashboard');
    expect(found).toEqual([]);
  });
});

// Whether the text under a floating surface shows through it: its background, composited down to the
// first opaque layer, must be opaque at the surface's centre.
const opaqueAt = (app: App, css: string) =>
  app.execute<string | boolean>((selector: string) => {
    const surface = document.querySelector(selector);
    if (!surface) return `no ${selector}`;
    for (let e: Element | null = surface; e; e = e.parentElement) {
      const color = getComputedStyle(e).backgroundColor;
      const alpha = color.startsWith('rgba') ? Number(color.slice(color.lastIndexOf(',') + 1, -1)) : color === 'transparent' ? 0 : 1;
      if (alpha === 1) return true;
      if (alpha > 0) return `${selector} is see-through (${color})`;
    }
    return `${selector} has no background`;
  }, css);

describe('floating surfaces', () => {
  beforeAll(() => app.setWindowRect(sizes[1]!));

  test.each(['light', 'dark'] as const)('menus, popups and dialogs are opaque in the %s theme', async (theme) => {
    await store(app, 'setGlobalSettings', { theme });
    await openView(app, 'script');
    await app.waitFor('the script', () => app.execute(() => document.querySelector('.ProseMirror .scene-heading') !== null || undefined));

    await app.clickOn('[aria-label="Export Options"]');
    expect(await opaqueAt(app, '.export-menu')).toBe(true);
    await shot(`${theme}-export-menu`, theme);
    await app.clickOn('.export-menu button:nth-of-type(1)');
    await app.waitFor('the export dialog', () => app.execute(() => document.querySelector('.export-box') !== null || undefined));
    expect(await opaqueAt(app, '.export-box')).toBe(true);
    await shot(`${theme}-export-dialog`, theme);
    await app.clickOn('.export-cancel');

    await app.clickOn('[aria-label="Settings"]');
    expect(await opaqueAt(app, '.settings-box')).toBe(true);
    await shot(`${theme}-settings`, theme);
    await store(app, 'setSettingsOpen', false);

    await app.execute(() => {
      const target = document.querySelector('.ProseMirror > :nth-child(2)')!;
      const box = target.getBoundingClientRect();
      target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: box.x + 10, clientY: box.y + 5 }));
    });
    await app.waitFor('the context menu', () => app.execute(() => document.querySelector('.editor-context-menu') !== null || undefined));
    expect(await opaqueAt(app, '.editor-context-menu')).toBe(true);
    await shot(`${theme}-context-menu`, theme);
    await app.actions({ keys: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] });
    await app.click(await app.find('.ProseMirror'));

    await app.click(await app.find('.ProseMirror > :nth-child(2)'));
    await app.keyboard('End');
    await app.sendKeys(await app.find('.ProseMirror'), ' @');
    await app.waitFor('the mention popup', () => app.execute(() => document.querySelector('.mention-list') !== null || undefined));
    expect(await opaqueAt(app, '.mention-list')).toBe(true);
    await shot(`${theme}-mention-popup`, theme);
    await app.keyboard('Escape');
  });

  // The title bar is transparent: what shows there on the display is the backdrop the host paints.
  test('the window behind the page follows the interface\'s theme', async () => {
    const titleBarPixel = async (name: string) => {
      await app.settle();
      await settle();
      const { x, y } = await app.windowRect();
      const spot = await app.execute<{ x: number; y: number }>(() => ({ x: window.innerWidth / 2, y: 8 }));
      const screen = execFileSync('xwd', ['-root', '-silent'], { maxBuffer: 64 << 20 });
      if (shots) {
        mkdirSync(shots, { recursive: true });
        writeFileSync(join(shots, `${name}.xwd`), screen);
      }
      return pixelOf(screen, Math.round(x + spot.x), Math.round(y + spot.y));
    };
    await store(app, 'setGlobalSettings', { theme: 'light' });
    expect(await titleBarPixel('window-light')).toBe(backdrop.light);
    await app.clickOn('[aria-label="Toggle Theme"]');
    expect(await titleBarPixel('window-dark')).toBe(backdrop.dark);
    await app.clickOn('[aria-label="Toggle Theme"]');
    expect(await titleBarPixel('window-light-again')).toBe(backdrop.light);
    const told = app.logOf('appearance').map((e) => e.dark);
    expect(told[0]).toBe(false); // at start, before any change
    expect(told.slice(-3)).toEqual([false, true, false]);
  });
});
