// Helpers for tests of the project views: the store through the test hook, and fields filled as a user would.
import type { App } from './app';
import type { ElementRef } from './webdriver';

/** What a test reads of the store: the view, the dirty flag and the collections of the project. */
export type StoreView = { view: string; dirty: boolean; data: Record<string, any> };

export const storeView = (app: App) =>
  app.execute<StoreView>(() => {
    const s = (window as any).__reelquillTest.store.getState();
    return { view: s.currentView, dirty: s.isDirty, data: s.projectData };
  });

/** Calls one action of the store, e.g. store(app, 'setIsDirty', false). */
export const store = (app: App, action: string, ...args: unknown[]) =>
  app.execute((name: string, values: unknown[]) => (window as any).__reelquillTest.store.getState()[name](...values), action, args);

/** Replaces the text of a field by typing: everything selected, then the new text over it. */
export async function retype(app: App, field: ElementRef, text: string): Promise<void> {
  await app.execute((e: HTMLInputElement) => {
    e.focus();
    e.select();
  }, field);
  await app.sendKeys(field, text === '' ? '\uE017' : text); // Delete clears a selection typing would replace
}

/** Picks a value in a select element the way the page sees a user's choice: a new value and a change event. */
export async function choose(app: App, select: ElementRef, value: string): Promise<void> {
  await app.execute((e: HTMLSelectElement, v: string) => {
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!.call(e, v);
    e.dispatchEvent(new Event('change', { bubbles: true }));
  }, select, value);
}

/** The text of every element matching `css`, in document order. */
export const texts = (app: App, css: string) =>
  app.execute<string[]>((c: string) => [...document.querySelectorAll(c)].map((e) => e.textContent ?? ''), css);

/** Whether an element matches `css`. */
export const present = (app: App, css: string) => app.execute<boolean>((c: string) => document.querySelector(c) !== null, css);

/** Shows a project view through its sidebar item. */
export const openView = (app: App, view: string) => app.clickOn(`.sidebar-item[data-view="${view}"]`);

/** How an <img> ended up: its source, alternative text, and the size it decoded to (0 when it did not). */
export type Picture = { src: string; alt: string; naturalWidth: number; naturalHeight: number };

/** The pictures matching `css`, once every one of them has finished loading (or failed to). */
export const pictures = (app: App, css: string) =>
  app.evaluate<Picture[]>(async (c: string) => {
    const images = [...document.querySelectorAll(c)] as HTMLImageElement[];
    await Promise.all(images.map((i) => i.decode().catch(() => {})));
    return images.map((i) => ({ src: i.src, alt: i.alt, naturalWidth: i.naturalWidth, naturalHeight: i.naturalHeight }));
  }, css);

export const dataUrl = (mime: string, bytes: Uint8Array) => `data:${mime};base64,${Buffer.from(bytes).toString('base64')}`;
