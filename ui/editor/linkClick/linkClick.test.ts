// @vitest-environment jsdom
import { afterEach, expect, test, vi } from 'vitest';
import { openExternal } from '../../host/client';
import { action, doc, link, p } from '../testing/builder';
import { createTestEditor, setDocument } from '../testing/testEditor';

vi.mock('../../host/client', () => ({ openExternal: vi.fn(() => Promise.resolve()) }));

const editor = createTestEditor();
afterEach(() => vi.mocked(openExternal).mockClear());

function click(target: Element) {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
  target.dispatchEvent(event);
  return event;
}

test('a click on a link opens its address through the host, and only once', () => {
  setDocument(editor, doc(action('see ', link('https://example.com/a')('the site')), p()));
  const event = click(editor.view.dom.querySelector('a')!);
  expect(openExternal).toHaveBeenCalledExactlyOnceWith('https://example.com/a');
  // The page's own link script skips events that were already handled.
  expect(event.defaultPrevented).toBe(true);
});

test('a click on plain text opens nothing', () => {
  setDocument(editor, doc(action('no link here'), p()));
  const event = click(editor.view.dom.querySelector('.action')!);
  expect(openExternal).not.toHaveBeenCalled();
  expect(event.defaultPrevented).toBe(false);
});
