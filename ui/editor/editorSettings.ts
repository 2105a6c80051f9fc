// The editor's reading of the application settings, with the fallbacks for absent values.
import type { GlobalSettings } from '../state/types';

export const defaultEditorFontSize = 16;

export function editorFontSize(settings: GlobalSettings): number {
  const size = settings.fontSize;
  return typeof size === 'number' && size > 0 ? size : defaultEditorFontSize;
}

export function spellcheckOn(settings: GlobalSettings): boolean {
  return settings.spellcheck !== false;
}
