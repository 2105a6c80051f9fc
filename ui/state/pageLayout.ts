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

// Blank lines before a scene heading in the Standard layout: the one every element has, and one more.
export type HeadingSpacing = 1 | 2;
export const headingSpacingChoices: ReadonlyArray<[HeadingSpacing, string]> = [
  [1, '1 Line'],
  [2, '2 Lines'],
];

export interface PageSettings {
  pageLayout: PageLayout;
  paperSize: PaperSize;
  sceneNumbers: boolean;
  headingSpacing: HeadingSpacing;
  // The layouts add " (CONT'D)" to a cue whose character spoke last in the scene, unless the project turns it off.
  autoContd: boolean;
}

export function pageSettingsOf(metadata: unknown): PageSettings {
  const fields = metadata && typeof metadata === 'object' ? (metadata as Record<string, unknown>) : {};
  return {
    pageLayout: fields.pageLayout === 'standard' ? 'standard' : 'classic',
    paperSize: fields.paperSize === 'a4' ? 'a4' : 'letter',
    sceneNumbers: fields.sceneNumbers === true,
    headingSpacing: fields.headingSpacing === 1 ? 1 : 2,
    autoContd: fields.autoContd !== false,
  };
}

export function defaultPageLayout(settings: GlobalSettings): PageLayout {
  return settings.defaultPageLayout === 'standard' ? 'standard' : 'classic';
}
