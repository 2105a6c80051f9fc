// Keyboard handling shared by the modal dialogs: Escape closes, the focus moves into the dialog while it
// is open and goes back to where it was (or to `fallback`, when that control is gone) once it closes.
import { useEffect, useRef, type RefObject } from 'react';

export function useModalKeys(
  open: boolean,
  close: () => void,
  box: RefObject<HTMLElement | null>,
  fallback?: () => HTMLElement | null,
): void {
  const onClose = useRef(close);
  onClose.current = close;
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;

  useEffect(() => {
    if (!open) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!box.current?.contains(document.activeElement)) box.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      event.stopPropagation();
      onClose.current();
    };
    // Capture, so nothing behind the dialog (the editor, a menu) takes the key first.
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      const target = before && before !== document.body && before.isConnected ? before : fallbackRef.current?.();
      target?.focus();
    };
  }, [open, box]);
}
