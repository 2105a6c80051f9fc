// The editor's reading of the application settings, with the fallbacks for absent values.
import type { GlobalSettings } from '../state/types';
import { maxZoom, minZoom } from './scriptZoom';

export const defaultEditorFontSize = 16;

export function editorFontSize(settings: GlobalSettings): number {
  const size = settings.fontSize;
  return typeof size === 'number' && size > 0 ? size : defaultEditorFontSize;
}

export function spellcheckOn(settings: GlobalSettings): boolean {
  return settings.spellcheck !== false;
}

// The script view's zoom; a record without it, or with a value out of range, shows the pages at 100 %.
export function scriptZoom(settings: GlobalSettings): number {
  const zoom = settings.scriptZoom;
  return typeof zoom === 'number' && zoom >= minZoom && zoom <= maxZoom ? zoom : 1;
}
