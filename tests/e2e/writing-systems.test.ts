// Every writing system on screen: a mixed-script screenplay and records in the real app, each script drawn by its
// Noto face (not by whatever fallback the engine finds), each block's direction taken from its text, and a
// right-to-left block aligned to the right of its column in the Classic and the Standard page view alike.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { openView, store } from './harness/views';

const block = (type: string, text: string) => ({ type, content: [{ type: 'text', text }] });

// One block per script, with what makes each hard: conjuncts and vowel signs, joining, numbers and names inside
// right-to-left text, no spaces.
const lines: Array<[string, string, string]> = [
  ['heading', 'sceneHeading', 'INT. CAFÉ - NIGHT'],
  ['devanagari', 'action', 'क्षत्रिय स्त्री ने कहा कि वह कल आएगी।'],
  ['tamil', 'dialogue', 'நான் உன்னை நேசிக்கிறேன், க்ஷேத்திரம்.'],
  ['bengali', 'action', 'আমি বাংলায় গান গাই, ক্ষমা করো।'],
  ['arabic', 'action', 'دخلت سارة إلى المقهى في الساعة 10 مع John.'],
  ['hebrew', 'dialogue', 'שלום, קוראים לי David ואני בן 42.'],
  ['japanese', 'action', '東京の夜、彼女はカフェで待っていた。'],
  ['chinese', 'dialogue', '我们明天在北京见面吧。'],
  ['korean', 'dialogue', '안녕하세요, 만나서 반갑습니다.'],
  ['thai', 'action', 'เธอเดินเข้าไปในร้านกาแฟอย่างช้าๆ'],
  ['emoji', 'action', 'She smiles 😀 over her ☕.'],
  ['english', 'action', 'He waits by the window.'],
];

let app: App;
let folder: string;
let shots: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-scripts-'));
  shots = process.env.H2_SHOTS ?? folder;
  const path = join(folder, 'Mixed.reelquill');
  writeFileSync(path, JSON.stringify({
    version: 2,
    metadata: { title: 'रात की कॉफ़ी', author: 'سارة' },
    scriptContent: { type: 'doc', content: [...lines.map(([, type, text]) => block(type, text)), { type: 'paragraph' }] },
    characters: [{ id: 'c1', name: 'سارة', description: 'שלום 東京 क्षत्रिय' }],
  }));
  app = await launchApp({ args: [path] });
  await app.waitFor('the project', () => app.execute(() => (window as any).__reelquillTest.store.getState().currentView === 'dashboard' || null));
  await openView(app, 'script');
  await app.waitFor('the script', () => app.execute(() => document.querySelectorAll('.script-editor .ProseMirror > [dir]').length > 10 || null));
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

const showScript = () => app.execute(() => document.querySelector('.script-editor .ProseMirror')!.scrollIntoView());

type Placement = { dir: string | null; direction: string; textLeft: number; textRight: number; boxLeft: number; boxRight: number };

// Each block's direction and where its text lies in its box, in the page as drawn.
const placements = () =>
  app.execute<Placement[]>(() =>
    [...document.querySelectorAll('.script-editor .ProseMirror > *')].slice(0, 12).map((element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      const text = range.getBoundingClientRect();
      const box = element.getBoundingClientRect();
      return {
        dir: element.getAttribute('dir'),
        direction: getComputedStyle(element).direction,
        textLeft: text.left,
        textRight: text.right,
        boxLeft: box.left,
        boxRight: box.right,
      };
    }),
  );

function expectDirections(placed: Placement[]) {
  placed.forEach((block, i) => {
    const [name] = lines[i]!;
    const rtl = name === 'arabic' || name === 'hebrew';
    expect(block.dir, name).toBe('auto');
    expect(block.direction, name).toBe(rtl ? 'rtl' : 'ltr');
    // A short line: an RTL one ends at its column's right edge, any other starts at the left.
    if (rtl) expect(Math.abs(block.textRight - block.boxRight), name).toBeLessThan(2);
    else expect(Math.abs(block.textLeft - block.boxLeft), name).toBeLessThan(2);
  });
}

// The script faces that have drawn something: a face is loaded only once text in its characters was laid out.
const loadedFaces = () =>
  app.evaluate<string[]>(async () => {
    await document.fonts.ready;
    return [...document.fonts]
      .filter((face) => face.family.replace(/"/g, '').startsWith('ReelQuill') && face.status === 'loaded')
      .map((face) => face.unicodeRange.split(',')[0]!.trim());
  });

test('each script in its Noto face, each block in its own direction, right-to-left aligned right in the Classic view', async () => {
  expectDirections(await placements());

  // Devanagari, Bengali, Tamil, Thai, Arabic, Hebrew, and CJK (monospaced in the script, proportional in fields).
  const faces = await loadedFaces();
  for (const first of ['U+900-97F', 'U+980-9FF', 'U+B80-BFF', 'U+E00-E7F', 'U+600-6FF', 'U+590-5FF', 'U+1100-11FF']) {
    expect(faces.map((range) => range.toUpperCase()), first).toContain(first);
  }
  // Nothing the editor shows falls back to the last resort (a box): every face the script named did load.
  const failed = await app.execute<string[]>(() =>
    [...document.fonts].filter((face) => face.family.replace(/"/g, '').startsWith('ReelQuill') && face.status === 'error').map((face) => face.unicodeRange),
  );
  expect(failed).toEqual([]);

  await showScript();
  await app.screenshot(join(shots, 'classic.png'));
});

test('the title page and a record field take the direction of their text', async () => {
  const title = await app.execute(() => {
    const field = document.querySelector('.title-page-title') as HTMLInputElement;
    return { dir: field.getAttribute('dir'), value: field.value };
  });
  expect(title).toEqual({ dir: 'auto', value: 'रात की कॉफ़ी' });

  await openView(app, 'characters');
  try {
    await app.clickOn('.list-row');
    const fields = await app.waitFor('the character', () =>
      app.execute(() => {
        const shown = [...document.querySelectorAll('.list-detail input, .list-detail textarea')] as HTMLInputElement[];
        const name = shown.find((e) => e.value === 'سارة');
        const notes = shown.find((e) => e.value.startsWith('שלום'));
        const read = (e: HTMLElement) => ({ dir: e.getAttribute('dir'), direction: getComputedStyle(e).direction });
        return name && notes ? [read(name), read(notes)] : null;
      }),
    );
    expect(fields).toEqual([{ dir: 'auto', direction: 'rtl' }, { dir: 'auto', direction: 'rtl' }]);
    await app.screenshot(join(shots, 'character.png'));
  } finally {
    await openView(app, 'script');
  }
});

test('in the Standard view a right-to-left block keeps its column and aligns to its right edge', async () => {
  await store(app, 'updateMetadata', { pageLayout: 'standard' });
  await app.waitFor('the Standard pages', () => app.execute(() => document.querySelector('.ProseMirror.standard-pages') !== null || null));
  const placed = await placements();
  expectDirections(placed);
  // The Arabic action starts its column where the English action does; the Hebrew speech where the Tamil one does.
  const at = (name: string) => placed[lines.findIndex(([n]) => n === name)]!;
  expect(at('arabic').boxLeft).toBeCloseTo(at('english').boxLeft, 0);
  expect(at('hebrew').boxLeft).toBeCloseTo(at('tamil').boxLeft, 0);
  expect(at('hebrew').boxRight).toBeLessThan(at('arabic').boxRight);
  await showScript();
  await app.screenshot(join(shots, 'standard.png'));
});
