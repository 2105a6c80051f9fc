// The script view's zoom: the user's choice in steps, and the scale drawn, which never lets a page overflow the width.
import { pageSettings } from './pagination/pageSettings';

export const zoomSteps = [0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2] as const;
export const minZoom = zoomSteps[0];
export const maxZoom = zoomSteps[zoomSteps.length - 1]!;

// Free space kept on either side of a page that is scaled down to the width.
export const sideRoom = 16;

// The scale drawn: the user's zoom, or less where the page at that zoom would not fit the width beside its room.
export function effectiveScale(zoom: number, availableWidth: number, pageWidth: number = pageSettings.pageWidth): number {
  if (availableWidth <= 0) return zoom;
  const fit = (availableWidth - 2 * sideRoom) / pageWidth;
  return Math.max(Math.min(zoom, fit), 0.1);
}

// One step up from the user's zoom.
export function zoomIn(zoom: number): number {
  return zoomSteps.find((step) => step > zoom + 1e-6) ?? maxZoom;
}

// One step down from what is drawn, so the step is seen even where the width holds the pages smaller than the zoom.
export function zoomOut(scale: number): number {
  return [...zoomSteps].reverse().find((step) => step < scale - 1e-6) ?? minZoom;
}

export type ZoomCommand = 'in' | 'out' | 'reset';

// Ctrl (or Cmd) with plus, equals (plus without Shift), minus or 0, on the main keys or the keypad.
export function zoomCommand(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): ZoomCommand | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  switch (event.key) {
    case '+':
    case '=':
      return 'in';
    case '-':
    case '_':
      return 'out';
    case '0':
      return 'reset';
    default:
      return null;
  }
}
