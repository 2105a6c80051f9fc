// The page layout a project prints and counts its pages in, kept in its metadata. A file without the
// fields, or with names this version does not know, is Classic on US Letter, as the exporters read it.
import type { GlobalSettings } from './types';

export type PageLayout = 'classic' | 'standard';
export type PaperSize = 'letter' | 'a4';

// The lists both dialogs offer: the stored name and its label.
export const pageLayoutChoices: ReadonlyArray<[PageLayout, string]> = [
  ['classic', 'Classic'],
  ['standard', 'Standard'],
];
export const paperSizeChoices: ReadonlyArray<[PaperSize, string]> = [
  ['letter', 'US Letter'],
  ['a4', 'A4'],
];

export interface PageSettings {
  pageLayout: PageLayout;
  paperSize: PaperSize;
  sceneNumbers: boolean;
}

export function pageSettingsOf(metadata: unknown): PageSettings {
  const fields = metadata && typeof metadata === 'object' ? (metadata as Record<string, unknown>) : {};
  return {
    pageLayout: fields.pageLayout === 'standard' ? 'standard' : 'classic',
    paperSize: fields.paperSize === 'a4' ? 'a4' : 'letter',
    sceneNumbers: fields.sceneNumbers === true,
  };
}

export function defaultPageLayout(settings: GlobalSettings): PageLayout {
  return settings.defaultPageLayout === 'standard' ? 'standard' : 'classic';
}
