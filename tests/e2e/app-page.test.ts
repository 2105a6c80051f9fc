// The window shows the interface compiled into the executable, and only that.
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { type App, binaryPath, launchApp } from './harness/app';

describe('the page served from the embedded table', () => {
  let app: App;
  beforeAll(async () => {
    app = await launchApp({ args: ['/tmp/My Film.reelquill'] });
  });
  afterAll(() => app?.close());

  // A test that lost the page must not take the rest of the file down with it.
  afterEach(async () => {
    await app.session.setTimeouts({ pageLoad: 10_000 });
    if ((await app.url()) === 'reelquill://app/index.html') return;
    await app.navigate('reelquill://app/index.html');
    await app.waitFor('the start page', () => app.execute(() => document.body?.dataset.ready === 'true'));
  });

  test('the start page loads from reelquill://app/ in a secure context, with its script run', async () => {
    const page = await app.execute(() => ({
      href: location.href,
      secure: isSecureContext,
      title: document.querySelector('.title-bar-title')?.textContent,
    }));
    expect(page).toEqual({ href: 'reelquill://app/index.html', secure: true, title: 'ReelQuill' });
  });

  test('an unknown path gets the start page', async () => {
    await app.navigate('reelquill://app/no/such/page');
    await app.waitFor('the interface', () => app.execute(() => document.body?.dataset.ready === 'true'));
    const page = await app.execute(() => ({
      href: location.href,
      ready: document.body.dataset.ready,
      title: document.title,
    }));
    expect(page).toEqual({ href: 'reelquill://app/no/such/page', ready: 'true', title: 'ReelQuill' });
  });

  describe.each([
    ['https://example.com/'],
    ['http://127.0.0.1:9/'],
    ['file:///etc/hostname'],
    ['about:blank'],
  ])('a navigation to %s', (address) => {
    test('by the page leaves the app on its own page', async () => {
      await app.execute((to: string) => {
        (window as unknown as { marker: string }).marker = 'still here';
        location.href = to;
      }, address);
      await app.settle();
      await new Promise((r) => setTimeout(r, 500)); // a file: or about: load would have landed by now
      const page = await app.execute(() => ({
        href: location.href,
        marker: (window as unknown as { marker?: string }).marker,
      }));
      expect(page).toEqual({ href: 'reelquill://app/index.html', marker: 'still here' });
    });

    test('by the driver leaves the app on its own page', async () => {
      // The refused load never finishes, so the driver gives up after its page-load timeout.
      await app.session.setTimeouts({ pageLoad: 1_500 });
      await app.navigate(address).catch(() => {});
      expect(await app.execute(() => [location.href, document.body.dataset.ready])).toEqual([
        'reelquill://app/index.html',
        'true',
      ]);
    });
  });

  test('get_launch_args answers the executable first, then the arguments as given', async () => {
    const args = await app.call('get_launch_args');
    expect(args).toEqual([binaryPath, '--automation', '/tmp/My Film.reelquill']);
  });

  test('screenshots show the page as painted', async () => {
    const before = await app.screenshot(`${app.temp}/start.png`);
    expect(before.subarray(1, 4).toString()).toBe('PNG');
    const size = [before.readUInt32BE(16), before.readUInt32BE(20)]; // the IHDR's width and height
    expect(size).toEqual(await app.execute(() => [innerWidth, innerHeight]));

    await app.execute(() => (document.querySelector('.title-bar-title')!.textContent = 'Something else entirely'));
    const after = await app.screenshot(`${app.temp}/changed.png`);
    expect(after.equals(before)).toBe(false);
  });
});
