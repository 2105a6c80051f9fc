// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { projectStore } from '../state/appStore';
import { changeFormatEvent } from '../shell/FormatSelect';
import { placeContextMenu } from './contextMenu/menuPlacement';
import { sliceLimits } from './document/slicedLoad';
import { toStoredJson, type ScriptDocument } from './document/storedJson';
import { documentText } from './document/elementText';
import { ScriptEditor } from './ScriptEditor';
import { stubLayout } from './testing/layoutStubs';

stubLayout();

const sampleStored =
  '{"type":"doc","content":[{"type":"sceneHeading","content":[{"type":"text","text":"INT. KITCHEN - DAY"}]},{"type":"action","content":[{"type":"text","text":"Sunlight streams through the window. JOHN (30s) pours a cup of coffee. He looks exhausted."}]},{"type":"character","content":[{"type":"text","text":"JOHN"}]},{"type":"parenthetical","content":[{"type":"text","text":"(sighs)"}]},{"type":"dialogue","content":[{"type":"text","text":"Another long day."}]},{"type":"paragraph"}]}';

const action = (words: string) => ({ type: 'action', content: [{ type: 'text', text: words }] });

let onUpdate: ReturnType<typeof vi.fn<(document: ScriptDocument) => void>>;
let onFormatChange: ReturnType<typeof vi.fn<(type: string) => void>>;

beforeEach(() => {
  onUpdate = vi.fn();
  onFormatChange = vi.fn();
  projectStore.getState().setGlobalSettings({ fontSize: 16, spellcheck: true });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function mount(initialContent: unknown) {
  const view = render(<ScriptEditor initialContent={initialContent} onUpdate={onUpdate} onFormatChange={onFormatChange} />);
  await waitFor(() => expect(onFormatChange).toHaveBeenCalled()); // every editor reports its format once created
  const dom = view.container.querySelector('.ProseMirror') as HTMLElement & { editor: Editor };
  return { ...view, dom, editor: dom.editor };
}

const lastDocument = () => onUpdate.mock.lastCall![0];

describe('loading and reporting', () => {
  test('a project without a script reports the five sample elements once, then the trailing paragraph at the first transaction', async () => {
    const { editor } = await mount(null);
    expect(onUpdate).toHaveBeenCalledOnce();
    expect(lastDocument().content!.map((block) => block.type))
      .toEqual(['sceneHeading', 'action', 'character', 'parenthetical', 'dialogue']);
    expect(onFormatChange).toHaveBeenLastCalledWith('sceneHeading');

    act(() => void editor.commands.setTextSelection(5));
    expect(JSON.stringify(lastDocument())).toBe(sampleStored);
  });

  test('every change reports the whole document with its plain text, and the type under the cursor', async () => {
    const { editor } = await mount(null);
    act(() => void editor.commands.setTextSelection(19));
    act(() => void editor.commands.keyboardShortcut('Enter'));
    expect(lastDocument().content![1]).toEqual({ type: 'action' });
    expect(documentText(lastDocument())).toMatch(/^INT\. KITCHEN - DAY\n\n\n\nSunlight/);
    expect(onFormatChange).toHaveBeenLastCalledWith('action');
  });

  test('a stored script shown as it is reports nothing until an edit', async () => {
    const { editor } = await mount(JSON.parse(sampleStored));
    expect(onUpdate).not.toHaveBeenCalled();
    act(() => void editor.commands.insertContent('x'));
    expect(onUpdate).toHaveBeenCalledOnce();
  });

  test('a script loaded in slices reports nothing once they are all in, and an edit made meanwhile once they are', async () => {
    const limits = structuredClone(sliceLimits);
    Object.assign(sliceLimits, { whole: { blocks: 4, chars: 1_000 }, slice: { blocks: 2, chars: 1_000 } });
    try {
      const script = { type: 'doc', content: Array.from({ length: 9 }, (_, i) => action(`Line ${i}.`)) };
      const loadedWhole = async (edit?: (editor: Editor) => void) => {
        const view = await mount(script);
        const dom = view.container.querySelector('.script-editor')!;
        expect(dom.hasAttribute('data-loading')).toBe(true);
        if (edit) act(() => edit(view.editor));
        await waitFor(() => expect(dom.hasAttribute('data-loading')).toBe(false));
        const blocks = view.editor.state.doc.childCount;
        view.unmount();
        return blocks;
      };
      expect(await loadedWhole()).toBe(9);
      expect(onUpdate).not.toHaveBeenCalled();
      await loadedWhole((editor) => void editor.commands.insertContentAt(1, 'Now '));
      expect(onUpdate).toHaveBeenCalledOnce();
      expect(documentText(lastDocument())).toMatch(/^Now Line 0\.\n\nLine 1\.[^]*Line 8\./);
    } finally {
      Object.assign(sliceLimits, limits);
    }
  });

  test('a script that cannot be loaded warns, shows an empty document, and is not replaced until an edit', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { editor } = await mount({ type: 'doc', content: [{ type: 'scene' }] });
    expect(warn).toHaveBeenCalled();
    expect(toStoredJson(editor.state.doc)).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
    expect(onUpdate).not.toHaveBeenCalled(); // the stored script stays for the next save
    editor.commands.insertContent('x');
    expect(lastDocument()).toMatchObject({ type: 'doc' });
  });
});

describe('keeping in step with the store', () => {
  test('the document the editor reported comes back without reloading the editor', async () => {
    const { rerender, editor } = await mount(null);
    const state = editor.state;
    rerender(<ScriptEditor initialContent={lastDocument()} onUpdate={onUpdate} onFormatChange={onFormatChange} />);
    expect(editor.state).toBe(state);
    expect(onUpdate).toHaveBeenCalledOnce();
  });

  test('an equal document in a new object does not reload it either', async () => {
    const { rerender, editor } = await mount(null);
    const state = editor.state;
    rerender(<ScriptEditor initialContent={JSON.parse(JSON.stringify(lastDocument()))} onUpdate={onUpdate} onFormatChange={onFormatChange} />);
    expect(editor.state).toBe(state);
  });

  test('a different stored document replaces the content and is reported back', async () => {
    const { rerender } = await mount(null);
    const replacement = { type: 'doc', content: [action('Rain.'), { type: 'paragraph' }] };
    rerender(<ScriptEditor initialContent={replacement} onUpdate={onUpdate} onFormatChange={onFormatChange} />);
    expect(lastDocument()).toEqual(replacement);
  });

  test('stored markup equal to the editor\'s own markup is not reloaded', async () => {
    const { rerender, editor } = await mount(null);
    const state = editor.state;
    rerender(<ScriptEditor initialContent={editor.getHTML()} onUpdate={onUpdate} onFormatChange={onFormatChange} />);
    expect(editor.state).toBe(state);
  });
});

describe('the toolbar select', () => {
  test('"reelquill-change-format" sets the type of the element under the cursor', async () => {
    const { editor } = await mount(null);
    act(() => void window.dispatchEvent(new CustomEvent(changeFormatEvent, { detail: 'dialogue' })));
    expect(editor.state.doc.firstChild!.type.name).toBe('dialogue');
    expect(onFormatChange).toHaveBeenLastCalledWith('dialogue');
  });

  test('the editor stops listening when it is discarded', async () => {
    const { unmount } = await mount(null);
    unmount();
    onUpdate.mockClear();
    window.dispatchEvent(new CustomEvent(changeFormatEvent, { detail: 'dialogue' }));
    expect(onUpdate).not.toHaveBeenCalled();
  });
});

describe('settings', () => {
  test('spell checking and the font size follow the settings without a new editor', async () => {
    const { container, dom } = await mount(null);
    const surface = container.querySelector('.script-editor') as HTMLElement;
    expect(dom.getAttribute('spellcheck')).toBe('true');
    act(() => projectStore.getState().setGlobalSettings({ spellcheck: false, fontSize: 20 }));
    expect(container.querySelector('.ProseMirror')).toBe(dom);
    expect(dom.getAttribute('spellcheck')).toBe('false');
    expect(surface.style.getPropertyValue('--script-font-size')).toBe('20px');
  });

  test.each([[undefined, '16px'], [0, '16px'], [24, '24px']])('font size %j is drawn at %s', async (fontSize, drawn) => {
    act(() => projectStore.getState().setGlobalSettings({ fontSize }));
    const { container } = await mount(null);
    expect((container.querySelector('.script-editor') as HTMLElement).style.getPropertyValue('--script-font-size')).toBe(drawn);
  });
});

describe('context menu', () => {
  test.each([
    ['inside the window', [300, 200], [300, 200]],
    ['50 px from the right edge: left edge 180 px from it', [974, 200], [844, 200]],
    ['near the bottom edge', [300, 700], [300, 448]],
  ])('placement %s', (_name, [x, y], [left, top]) => {
    expect(placeContextMenu(x!, y!, 1024, 768)).toEqual({ visible: true, x: left, y: top });
  });

  async function openMenu() {
    const view = await mount(null);
    fireEvent.contextMenu(view.dom, { clientX: 100, clientY: 120 });
    const menu = document.querySelector('.editor-context-menu') as HTMLElement;
    const button = (label: string) => [...menu.querySelectorAll('button')].find((b) => b.textContent === label)!;
    return { ...view, menu, button };
  }

  test('lists the seven types by name, then Copy and Paste; a click anywhere closes it', async () => {
    const { menu, container } = await openMenu();
    expect([...menu.querySelectorAll('button')].map((b) => b.textContent)).toEqual([
      'Scene Heading', 'Action', 'Character', 'Dialogue', 'Parenthetical', 'Transition', 'Shot', 'Copy', 'Paste',
    ]);
    fireEvent.click(document.body);
    expect(document.querySelector('.editor-context-menu')).toBeNull();
  });

  test('a type row sets the type on press and closes the menu', async () => {
    const { button, editor, container } = await openMenu();
    fireEvent.mouseDown(button('Transition'));
    expect(editor.state.doc.firstChild!.type.name).toBe('transition');
    expect(document.querySelector('.editor-context-menu')).toBeNull();
  });

  test('Paste puts the clipboard text in at the selection, line breaks kept inside the run', async () => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { readText: async () => 'A\nB' } });
    const { button, editor } = await openMenu();
    act(() => void editor.commands.setTextSelection(1));
    fireEvent.mouseDown(button('Paste'));
    await waitFor(() => expect(editor.state.doc.firstChild!.textContent).toBe('A\nBINT. KITCHEN - DAY'));
  });

  test('Paste of the editor\'s markup puts in its elements', async () => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { readText: async () => '<div class="character">ANNA</div>' } });
    const { button, editor } = await openMenu();
    act(() => void editor.commands.setTextSelection(editor.state.doc.content.size - 1));
    fireEvent.mouseDown(button('Paste'));
    await waitFor(() => expect(editor.state.doc.child(5).type.name).toBe('character'));
    expect(editor.state.doc.child(5).textContent).toBe('ANNA');
  });

  test('Paste with the clipboard refused shows the alert and changes nothing', async () => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { readText: () => Promise.reject(new Error('denied')) } });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { button, editor, container } = await openMenu();
    act(() => void editor.commands.setTextSelection(1));
    const before = editor.state.doc;
    fireEvent.mouseDown(button('Paste'));
    await waitFor(() => expect(alert).toHaveBeenCalledWith('Please grant clipboard permissions, or use Ctrl+V'));
    expect(editor.state.doc).toBe(before);
    await waitFor(() => expect(document.querySelector('.editor-context-menu')).toBeNull());
  });
});
