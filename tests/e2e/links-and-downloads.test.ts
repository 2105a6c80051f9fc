// Outside addresses open in the system's handler, never in the app's window; downloads are saved
// where the save dialog says.
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, diagnosticsPage, launchApp } from './harness/app';
import { Key } from './harness/webdriver';

const pageIsHome = (app: App) => app.execute(() => [location.href, document.body.dataset.ready]);

describe('external links', () => {
  let app: App;
  beforeAll(async () => {
    app = await launchApp({ page: diagnosticsPage });
  });
  afterAll(() => app?.close());

  /** Adds a link to the page and returns its selector. */
  async function addLink(attributes: Record<string, string>): Promise<string> {
    const id = await app.execute((attrs: Record<string, string>) => {
      const link = document.createElement('a');
      link.id = `probe-${Math.random().toString(36).slice(2)}`;
      link.textContent = 'a link to press';
      for (const [name, value] of Object.entries(attrs)) link.setAttribute(name, value);
      link.style.cssText = 'display:inline-block;padding:8px;';
      document.querySelector('.links')!.append(' ', link);
      return link.id;
    }, attributes);
    return `#${id}`;
  }

  /** Clicks at the middle of the element, holding `modifier` down (W3C actions). */
  async function clickWith(selector: string, modifier?: string): Promise<void> {
    const element = await app.find(selector);
    const pointer = [
      { type: 'pointerMove' as const, x: 0, y: 0, origin: element },
      { type: 'pointerDown' as const },
      { type: 'pointerUp' as const },
    ];
    if (!modifier) return app.actions({ pointer });
    await app.actions({
      keys: [{ type: 'keyDown', value: modifier }, { type: 'pause' }, { type: 'pause' }, { type: 'pause' }, { type: 'keyUp', value: modifier }],
      pointer: [{ type: 'pause', duration: 0 }, ...pointer, { type: 'pause', duration: 0 }],
    });
  }

  async function openedSince(count: number): Promise<string[]> {
    await app.settle();
    return app.logOf('open_external').slice(count).map((e) => e.url);
  }

  test('the start page\'s new-window link opens outside, and the page stays', async () => {
    const before = app.logOf('open_external').length;
    await app.clickOn('#link-external');
    await app.waitForLog('open_external', (e) => e.kind === 'open_external');
    expect(await openedSince(before)).toEqual(['https://example.com/']);
    expect(await pageIsHome(app)).toEqual([`reelquill://app${diagnosticsPage}`, 'true']);
  });

  test.each([
    ['a plain https link, plain click', { href: 'https://example.org/plain' }, undefined, null],
    ['a plain https link, Ctrl+click', { href: 'https://example.org/ctrl' }, Key.Control, 'https://example.org/ctrl'],
    ['a plain https link, Shift+click', { href: 'https://example.org/shift' }, Key.Shift, 'https://example.org/shift'],
    ['a plain http link, Alt+click', { href: 'http://example.org/alt' }, Key.Alt, null],
    ['mailto, new window', { href: 'mailto:writer@example.com?subject=Draft', target: '_blank' }, undefined, 'mailto:writer@example.com?subject=Draft'],
    ['tel, Ctrl+click', { href: 'tel:+15551234' }, Key.Control, 'tel:+15551234'],
    ['ftp, new window', { href: 'ftp://example.org/file', target: '_blank' }, undefined, null],
    ['file, new window', { href: 'file:///etc/hostname', target: '_blank' }, undefined, null],
    ['javascript:, new window', { href: 'javascript:void 0', target: '_blank' }, undefined, null],
    ['an app page, new window', { href: '/index.html#elsewhere', target: '_blank' }, undefined, null],
  ])('%s', async (_, attributes, modifier, expected) => {
    const selector = await addLink(attributes);
    const before = app.logOf('open_external').length;
    await clickWith(selector, modifier);
    expect(await openedSince(before)).toEqual(expected ? [expected] : []);
    expect(await pageIsHome(app)).toEqual([`reelquill://app${diagnosticsPage}`, 'true']);
  });

  test('a page that handles the click itself keeps it', async () => {
    const selector = await addLink({ href: 'https://example.org/handled', target: '_blank' });
    await app.execute((s: string) => document.querySelector(s)!.addEventListener('click', (e) => e.preventDefault()), selector);
    const before = app.logOf('open_external').length;
    await clickWith(selector);
    expect(await openedSince(before)).toEqual([]);
  });

  test('open_external refuses other schemes', async () => {
    await expect(app.call('open_external', { url: 'file:///etc/passwd' })).rejects.toMatchObject({ status: 400 });
    await expect(app.call('open_external', { url: 'javascript:alert(1)' })).rejects.toMatchObject({ status: 400 });
    expect(app.logOf('open_external').map((e) => e.url)).not.toContain('file:///etc/passwd');
  });
});

describe('downloads', () => {
  let app: App;
  let folder: string;
  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'reelquill-downloads-'));
    app = await launchApp({
      page: diagnosticsPage,
      dialogs: { save: [join(folder, 'from-link.txt'), join(folder, 'from-client.txt'), null] },
    });
  });
  afterAll(async () => {
    await app?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  test('a download link saves exactly its bytes where the save dialog says', async () => {
    await app.clickOn('#link-download');
    const target = join(folder, 'from-link.txt');
    await app.waitForLog('the download', (e) => e.kind === 'download' && e.path === target);
    expect(readFileSync(target, 'utf8')).toBe('Hello');
    expect(app.logOf('save_dialog')[0]).toMatchObject({ defaultPath: 'hello.txt' });
    expect(readdirSync(folder)).toEqual(['from-link.txt']); // no temporary file left beside it
    expect(await pageIsHome(app)).toEqual([`reelquill://app${diagnosticsPage}`, 'true']);
  });

  test('the client\'s download service writes the bytes and answers the path', async () => {
    await app.execute(() => (document.getElementById('out')!.textContent = ''));
    await app.clickOn('#btn-download');
    const target = join(folder, 'from-client.txt');
    const printed = await app.waitFor('the download result', () =>
      app.execute<string>(() => document.getElementById('out')!.textContent ?? '').then((t) => t || undefined),
    );
    expect(printed).toBe(`download: ${JSON.stringify(target)}\n`);
    expect(readFileSync(target, 'utf8')).toBe('Hello from ReelQuill\n');
    expect(app.logOf('download').map((e) => e.path)).toContain(target);
    expect(app.logOf('save_dialog')[1]).toMatchObject({ defaultPath: 'hello-reelquill.txt' });
  });

  test('a cancelled download answers null and writes nothing', async () => {
    const downloads = app.logOf('download').length;
    expect(await app.call('download', new TextEncoder().encode('unsaved'), { name: 'x.txt' })).toBeNull();
    expect(app.logOf('download').length).toBe(downloads);
    expect(readdirSync(folder).sort()).toEqual(['from-client.txt', 'from-link.txt']);
  });
});
