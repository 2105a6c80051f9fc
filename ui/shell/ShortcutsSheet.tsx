// The "Keyboard shortcuts" sheet: every key of the app in one list. Ctrl+/ opens it anywhere, and so does the
// settings dialog's button (through `showShortcutsEvent`); Escape closes it.
import { X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useProjectStore } from '../state/appStore';
import { formatOptions } from './FormatSelect';
import { useModalKeys } from './useModalKeys';
import './ShortcutsSheet.css';

export const showShortcutsEvent = 'reelquill-show-shortcuts';

type Row = readonly [keys: string, action: string];

export const shortcutGroups: ReadonlyArray<readonly [title: string, rows: readonly Row[]]> = [
  ['Script elements', [
    ...formatOptions.map(([, label], i): Row => [`Ctrl+${i + 1}`, label]),
    ['Enter', 'Next element: Scene Heading → Action, Character → Dialogue, Parenthetical → Dialogue, Dialogue → Action, Transition → Scene Heading; on an empty Action, a Scene Heading'],
    ['Tab', 'Next element type'],
    ['Shift+Tab', 'Previous element type'],
    ['Shift+Enter', 'Line break in the element'],
    ['@', 'Mention a character, location or prop'],
  ]],
  ['Find and replace', [
    ['Ctrl+F', 'Find'],
    ['Ctrl+H', 'Find and replace'],
    ['Enter or F3', 'Next match'],
    ['Shift+Enter or Shift+F3', 'Previous match'],
    ['Enter', 'In Replace with: replace the current match'],
    ['Escape', 'Close the find bar, the cursor at the match'],
  ]],
  ['Editing', [
    ['Ctrl+Z', 'Undo'],
    ['Ctrl+Shift+Z or Ctrl+Y', 'Redo'],
    ['Ctrl+B, Ctrl+I, Ctrl+U', 'Bold, italic, underline'],
    ['Ctrl+A', 'Select all'],
  ]],
  ['View', [
    ['Ctrl+Shift+O', 'Scene navigator'],
    ['Ctrl+plus', 'Zoom in'],
    ['Ctrl+minus', 'Zoom out'],
    ['Ctrl+0', 'Zoom to 100 %'],
  ]],
  ['Project', [
    ['Ctrl+S', 'Save'],
    ['Ctrl+O', 'Open'],
    ['Ctrl+Shift+E', 'Export PDF'],
    ['Ctrl+/', 'This list'],
  ]],
];

export function isShortcutsKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key === '/';
}

export function ShortcutsSheet() {
  const [open, setOpen] = useState(false);
  const setSettingsOpen = useProjectStore((s) => s.setSettingsOpen);
  const box = useRef<HTMLDivElement>(null);
  useModalKeys(open, () => setOpen(false), box);

  useEffect(() => {
    // One dialog at a time: Escape closes the one on top only if it is the only one.
    const show = () => {
      setSettingsOpen(false);
      setOpen(true);
    };
    const onKey = (event: KeyboardEvent) => {
      if (!isShortcutsKey(event) || event.defaultPrevented) return;
      event.preventDefault();
      setSettingsOpen(false);
      setOpen((was) => !was);
    };
    window.addEventListener(showShortcutsEvent, show);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener(showShortcutsEvent, show);
      window.removeEventListener('keydown', onKey);
    };
  }, [setSettingsOpen]);

  if (!open) return null;
  return (
    <div className="settings-overlay" onMouseDown={(event) => event.target === event.currentTarget && setOpen(false)}>
      <div className="shortcuts-sheet" role="dialog" aria-label="Keyboard Shortcuts" ref={box} tabIndex={-1}>
        <div className="settings-header">
          <h2>Keyboard Shortcuts</h2>
          <button className="icon-button" aria-label="Close" onClick={() => setOpen(false)}>
            <X size={18} />
          </button>
        </div>
        <div className="shortcuts-body">
          {shortcutGroups.map(([title, rows]) => (
            <section key={title}>
              <h3>{title}</h3>
              <table>
                <tbody>
                  {rows.map(([keys, action]) => (
                    <tr key={`${keys} ${action}`}>
                      <td className="shortcuts-keys">{keys.split(/(\+| or |, )/).map((part, i) =>
                        part === '+' || part === ' or ' || part === ', ' ? <span key={i}>{part}</span> : <kbd key={i}>{part}</kbd>)}</td>
                      <td>{action}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
