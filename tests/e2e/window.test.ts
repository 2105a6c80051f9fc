// The page's own title bar moves and maximizes the window through elements marked
// data-reelquill-drag-region; presses anywhere else stay with the page.
import { afterAll, beforeAll, beforeEach, describe, expect, test } from 'vitest';
import { type App, diagnosticsPage, launchApp } from './harness/app';
import type { PointerStep } from './harness/webdriver';

let app: App;
beforeAll(async () => {
  app = await launchApp({ page: diagnosticsPage });
  // Extra elements in the marked bar: a button holding a marked icon, a focusable tab holding a
  // marked label, and a region switched off with "false" holding a marked child.
  await app.execute(() => {
    document.querySelector('header.titlebar')!.insertAdjacentHTML(
      'beforeend',
      `<button type="button" id="bar-button">Tool <b id="bar-button-icon" data-reelquill-drag-region>*</b></button>
       <span id="bar-tab" tabindex="0">Tab <b id="bar-tab-label" data-reelquill-drag-region>one</b></span>
       <span id="no-drag" data-reelquill-drag-region="false">Off <b id="no-drag-child" data-reelquill-drag-region>child</b></span>`,
    );
  });
});
afterAll(() => app?.close());

let logged: number;
beforeEach(() => {
  logged = app.logOf('window').length;
});

async function operations(): Promise<string[]> {
  await app.settle();
  return app.logOf('window').slice(logged).map((e) => e.operation);
}

/** A point inside the element that hits the element itself, not one of its children. */
async function pointOn(selector: string): Promise<{ x: number; y: number }> {
  const point = await app.execute<{ x: number; y: number } | null>((s: string) => {
    const element = document.querySelector(s)!;
    const box = element.getBoundingClientRect();
    for (let x = box.left + 2; x < box.right - 1; x += 2) {
      const y = Math.round(box.top + box.height / 2);
      if (document.elementFromPoint(x, y) === element) return { x: Math.round(x), y };
    }
    return null;
  }, selector);
  if (!point) throw new Error(`no point hits ${selector} itself`);
  return point;
}

// Each gesture starts after the double-click time has passed, so it never counts as the third or
// fourth click of the gesture before it.
const press = (at: { x: number; y: number }): PointerStep[] => [
  { type: 'pause', duration: 600 },
  { type: 'pointerMove', ...at },
  { type: 'pointerDown' },
  { type: 'pointerUp' },
];

const doubleClick = (at: { x: number; y: number }, secondRelease = at): PointerStep[] => [
  ...press(at),
  { type: 'pause', duration: 50 },
  { type: 'pointerDown' },
  { type: 'pointerMove', ...secondRelease },
  { type: 'pointerUp' },
];

describe('drag regions', () => {
  test('a press on the marked bar starts a window move', async () => {
    await app.actions({ pointer: press(await pointOn('header.titlebar')) });
    expect(await operations()).toEqual(['start_move']);
  });

  test('a double click on the marked title toggles maximized once', async () => {
    await app.actions({ pointer: doubleClick(await pointOn('.title')) });
    const done = await operations();
    expect(done.filter((op) => op === 'toggle_maximize')).toHaveLength(1);
    expect(done).toEqual(['start_move', 'toggle_maximize']);
  });

  test('a double click whose second release is elsewhere does not toggle', async () => {
    const at = await pointOn('.title');
    await app.actions({ pointer: doubleClick(at, { x: at.x + 6, y: at.y }) });
    expect(await operations()).toEqual(['start_move']);
  });

  test.each([
    ['a button in the bar', '#bar-button'],
    ['a marked icon inside a button', '#bar-button-icon'],
    ['a marked label inside a focusable element', '#bar-tab-label'],
    ['a region marked "false"', '#no-drag'],
    ['a marked child of a region marked "false"', '#no-drag-child'],
  ])('%s neither moves nor maximizes', async (_, selector) => {
    const at = await pointOn(selector);
    await app.actions({ pointer: [...press(at), ...doubleClick(at)] });
    expect(await operations()).toEqual([]);
  });

  test('a press outside the bar does nothing to the window', async () => {
    await app.actions({ pointer: doubleClick(await pointOn('#status')) });
    expect(await operations()).toEqual([]);
  });

  test('the title bar\'s buttons reach the window', async () => {
    await app.clickOn('#win-maximize');
    await app.clickOn('#win-minimize');
    expect(await operations()).toEqual(['toggle_maximize', 'minimize']);
  });
});

describe('window size', () => {
  test('opens with a 1200 x 800 page and never makes the page smaller than 800 x 600', async () => {
    const fresh = await launchApp();
    try {
      expect(await fresh.execute(() => [innerWidth, innerHeight])).toEqual([1200, 800]);
      await fresh.setWindowRect({ width: 300, height: 200 });
      await fresh.waitFor('the resize', async () => (await fresh.execute(() => innerWidth)) !== 1200 || undefined);
      const [width, height] = await fresh.execute<number[]>(() => [innerWidth, innerHeight]);
      expect(width).toBeGreaterThanOrEqual(800);
      expect(height).toBeGreaterThanOrEqual(600);
    } finally {
      await fresh.close();
    }
  });
});
