// Pages on screen and @-mentions in the real web view.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { generateScript } from '../../bench/scriptGenerator';
import { type App, launchApp } from './harness/app';

let app: App;
const store = (js: string) => app.execute(new Function(`const s = window.__reelquillTest.store.getState(); ${js}`) as () => unknown);

beforeAll(async () => {
  app = await launchApp();
  await app.clickOn('.home-card.new');
  await app.execute((doc: unknown) => {
    const s = (window as any).__reelquillTest.store.getState();
    s.updateScriptContent(doc);
    s.updateProjectData({
      characters: [{ id: 'c1', name: 'John Carter' }, { id: 'c2', name: 'Mara' }],
      props: [{ id: 'p1', name: 'Johnson Rifle' }],
      locations: [{ id: 'l1', name: 'Jo-Jo Diner' }],
    });
  }, generateScript({ blocks: 400, words: 3500, seed: 7 }));
  await app.clickOn('.sidebar-item[data-view="script"]');
  // Pages are laid out once the screenplay font has loaded.
  await app.waitFor('the pages', () => app.execute(() => {
    const sheets = document.querySelectorAll('.page-sheet');
    const last = sheets[sheets.length - 1]?.getBoundingClientRect();
    const surface = document.querySelector('.ProseMirror')?.getBoundingClientRect();
    return (sheets.length > 1 && last && surface && Math.round(surface.bottom - last.bottom) === 40) || undefined;
  }), 20_000);
});
afterAll(() => app?.close());

test('every line of text lies inside a page\'s text area, with numbered sheets and the surface 40 px taller', async () => {
  type Layout = { pages: number; numbers: string[]; outside: string[]; surfaceExtra: number };
  const measure = () => app.execute<Layout>(() => {
    const sheets = [...document.querySelectorAll('.page-sheet')].map((s) => s.getBoundingClientRect());
    const numbers = [...document.querySelectorAll('.page-number')].map((n) => n.textContent ?? '');
    const outside: string[] = [];
    const editor = document.querySelector('.ProseMirror')!;
    const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent?.trim()) continue;
      range.selectNodeContents(node);
      for (const line of range.getClientRects()) {
        const inside = sheets.some((s) => line.top >= s.top + 96 && line.bottom <= s.bottom - 96);
        if (!inside) outside.push(`${node.textContent.slice(0, 30)} @${Math.round(line.top)}`);
      }
    }
    const last = sheets[sheets.length - 1]!;
    const surface = editor.getBoundingClientRect();
    return { pages: sheets.length, numbers, outside: outside.slice(0, 5), surfaceExtra: Math.round(surface.bottom - last.bottom) };
  });
  const layout = await app.waitFor('a settled layout', async () => {
    const seen = await measure();
    return seen.pages > 1 ? seen : undefined;
  }, 20_000);
  expect(layout.pages).toBeGreaterThan(5);
  expect(layout.numbers).toEqual(Array.from({ length: layout.pages }, (_, i) => String(i + 1)));
  expect(layout.outside).toEqual([]);
  expect(layout.surfaceExtra).toBe(40);
});

test('@ offers characters, then props, then locations; Enter inserts a mention and a space', async () => {
  await app.click(await app.find('.ProseMirror > :nth-child(2)'));
  await app.keyboard('End');
  await app.sendKeys(await app.find('.ProseMirror'), ' @jo');
  const rows = await app.waitFor('the popup', () =>
    app.execute<string[][] | undefined>(() => {
      const found = [...document.querySelectorAll('.mention-row')].map((r) => [r.querySelector('.mention-label')?.textContent ?? '', r.querySelector('.mention-kind')?.textContent ?? '']);
      return found.length ? found : undefined;
    }));
  expect(rows.map(([label]) => label)).toEqual(['John Carter', 'Johnson Rifle', 'Jo-Jo Diner']);
  await app.sendKeys(await app.find('.ProseMirror'), '\uE007');
  const block = (await store(`return s.projectData.scriptContent.content[1].content`)) as Array<{ type: string; attrs?: Record<string, unknown>; text?: string }>;
  const mention = block.find((n) => n.type === 'mention');
  expect(mention?.attrs).toEqual({ id: 'c1', label: 'John Carter', mentionSuggestionChar: '@' }); // the record's id, its name as label
  const after = block[block.indexOf(mention!) + 1];
  expect(after?.type).toBe('text');
  expect(after?.text?.startsWith(' ')).toBe(true); // one space follows the mention
  expect(await app.execute(() => document.querySelector('.mention-list') === null)).toBe(true);
});
