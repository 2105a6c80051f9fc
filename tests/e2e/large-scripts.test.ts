// Large is allowed, frozen is not: a 50,000-block script and a script holding one 5 MB run of text open in the real
// app, the Script view shows their text within a generous bound, and the page still answers a key. The run is split
// into blocks the editor can hold, with one notice, and not a character of it is lost. A script that comes into the
// editor in slices is no edit: the project stays unchanged. (A functional check on a shared machine; the figures are
// bench/large-script.bench.ts's.)
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, launchApp } from './harness/app';
import { openView } from './harness/views';

// Generous: a functional bound for a loaded machine, not a figure (WebKit lays out 5 MB of text in tens of seconds there).
const bound = 120_000;
const block = (type: string, text: string) => ({ type, content: [{ type: 'text', text }] });

function manyBlocks(count: number) {
  const kinds = ['sceneHeading', 'action', 'character', 'dialogue', 'character', 'dialogue', 'action', 'transition'];
  const content = Array.from({ length: count }, (_, i) => {
    const kind = kinds[i % kinds.length]!;
    const text =
      kind === 'sceneHeading' ? `INT. ROOM ${i} - NIGHT`
      : kind === 'character' ? (i % 3 ? 'ANNA' : 'BEN')
      : kind === 'transition' ? 'CUT TO:'
      : `Block ${i}: the rain keeps falling on the long street while the light in the window goes out.`;
    return block(kind, text);
  });
  return { type: 'doc', content };
}

// Sentences without a line break, numbered so that a piece lost, doubled or moved would show.
function longRun(length: number): string {
  const parts: string[] = [];
  let total = 0;
  for (let i = 0; total < length; i++) {
    const sentence = `Sentence ${i} of the endless memo goes on and on. `;
    parts.push(sentence);
    total += sentence.length;
  }
  return parts.join('').slice(0, length);
}

const run = longRun(5 * 1024 * 1024);
let app: App;
let folder: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-large-'));
  const project = (name: string, scriptContent: unknown) => {
    const path = join(folder, `${name}.reelquill`);
    writeFileSync(path, JSON.stringify({ version: 2, metadata: { title: name }, scriptContent }));
    return path;
  };
  project('Long', manyBlocks(7_000));
  project('Blocks', manyBlocks(50_000));
  project('Run', { type: 'doc', content: [block('sceneHeading', 'INT. ARCHIVE - NIGHT'), block('action', run), { type: 'paragraph' }] });
  app = await launchApp();
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

// Polls `check` in the page until it holds or the bound has passed; a call the busy page did not answer in time
// counts as "not yet", so the bound, not one WebDriver call's limit, decides.
async function within<T>(what: string, check: () => Promise<T>): Promise<Exclude<T, false | null | undefined>> {
  const deadline = Date.now() + bound;
  for (;;) {
    const value = await check().catch((error: unknown) => {
      if (error instanceof Error && error.message.includes('no answer') && Date.now() < deadline) return null;
      throw error;
    });
    if (value !== null && value !== undefined && value !== false) return value as Exclude<T, false | null | undefined>;
    if (Date.now() > deadline) throw new Error(`not within ${bound} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Opens the project, shows the Script view, and returns how long it took to show the script's first block.
async function openAndShow(name: string): Promise<number> {
  const start = Date.now();
  await app.execute((path: string) => void (window as any).__reelquillTest.commands.openProject(path), join(folder, `${name}.reelquill`));
  await within('the project', () => app.execute((file: string) => {
    const state = (window as any).__reelquillTest.store.getState();
    return state.projectPath?.endsWith(file) && state.currentView === 'dashboard';
  }, `/${name}.reelquill`));
  await openView(app, 'script');
  await within('the script', () => app.execute(() => (document.querySelector('.script-editor .ProseMirror > *')?.textContent ?? '').length > 0));
  return Date.now() - start;
}

// A key typed at the end of the first block reaches the editor and the project. The caret is placed through the
// editor: a selection set in the DOM alone is read back in a later task, and a slice still coming in before then
// would put the editor's own selection back.
async function answersKey(): Promise<void> {
  await within('the editor', () => app.execute(() => {
    const editor = (document.querySelector('.script-editor .ProseMirror') as any).editor;
    editor.commands.setTextSelection(editor.state.doc.firstChild.nodeSize - 1);
    editor.view.focus();
    return true;
  }));
  await app.actions({ keys: [{ type: 'keyDown', value: 'Q' }, { type: 'keyUp', value: 'Q' }] });
  const first = await within('the key', () =>
    app.execute<string | null>(() => {
      const text = document.querySelector('.script-editor .ProseMirror > *')?.textContent ?? '';
      return text.endsWith('Q') ? text : null;
    }));
  expect(first.endsWith('Q')).toBe(true);
}

test('a script long enough to come in slices is shown whole and leaves the project unchanged', { timeout: 3 * bound }, async () => {
  await openAndShow('Long');
  await within('every slice in', () => app.execute(() => {
    const editor = document.querySelector('.script-editor');
    return !!editor && !editor.hasAttribute('data-loading') && editor.querySelector('.ProseMirror')!.childElementCount >= 7_000;
  }));
  await app.settle();
  expect(await app.execute(() => (window as any).__reelquillTest.store.getState().isDirty)).toBe(false);
});

test('a 50,000-block script shows its text within the bound and answers a key', { timeout: 3 * bound }, async () => {
  expect(await openAndShow('Blocks')).toBeLessThan(bound);
  await within('every block in the editor', () => app.execute(() => document.querySelector('.script-editor .ProseMirror')!.childElementCount >= 50_000));
  await answersKey();
});

test('a 5 MB run is split into blocks the editor can hold, said once, every character kept in order', { timeout: 3 * bound }, async () => {
  await within('the page', () => app.execute(() => {
    (window as any).__reelquillTest.store.getState().setIsDirty(false);
    return true;
  }));
  expect(await openAndShow('Run')).toBeLessThan(bound);
  // The project now holds the pieces: action blocks of at most 10,000 characters whose text, joined, is the run.
  // The editor reports the document it holds once it has been created.
  await within('the pieces in the project', () =>
    app.execute(() => (window as any).__reelquillTest.store.getState().projectData.scriptContent.content.length > 3));
  const stored = await within('the project', () => app.execute<{ types: string[]; lengths: number[]; joined: string }>(() => {
    const blocks = (window as any).__reelquillTest.store.getState().projectData.scriptContent.content as any[];
    const pieces = blocks.slice(1, -1);
    return {
      types: [...new Set(pieces.map((b) => b.type))],
      lengths: pieces.map((b) => b.content.map((c: any) => c.text).join('').length),
      joined: pieces.map((b) => b.content.map((c: any) => c.text).join('')).join(''),
    };
  }));
  expect(stored.types).toEqual(['action']);
  expect(Math.max(...stored.lengths)).toBeLessThanOrEqual(10_000);
  expect(stored.joined.length).toBe(run.length);
  expect(stored.joined === run).toBe(true);
  const notices = app.logOf('message').filter((entry) => entry.text.includes('split'));
  expect(notices.map((entry) => entry.text)).toEqual([
    `This script had a paragraph of ${run.length.toLocaleString('en-US')} characters; it was split into ` +
      `${stored.lengths.length.toLocaleString('en-US')} paragraphs so that the editor stays responsive. No text was removed.`,
  ]);
  await answersKey();
});
