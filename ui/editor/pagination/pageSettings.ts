// The sheet the script is laid out on, in CSS pixels, and the text area each page leaves for the script.

export const pageSettings = {
  pageWidth: 827,
  pageHeight: 1169,
  pageGap: 40,
  marginTop: 96,
  marginBottom: 96,
  marginLeft: 96,
  marginRight: 96,
  contentMarginTop: 10,
  contentMarginBottom: 10,
  headerLeft: '',
  headerRight: '',
  footerLeft: '',
  // The right footer holds the page number.
  footerRight: 'pageNumber',
  // Both are covered by the page sheets, which leave the gaps transparent.
  gapBorderColor: 'transparent',
  pageBreakBackground: 'var(--bg-secondary)',
} as const;

export type PageSettings = typeof pageSettings;

// Vertical geometry of the flow: page p spans [p * stride, p * stride + pageHeight] from the surface's top edge.
export interface PageGeometry {
  stride: number;
  // Offsets from a page's top edge to the top and the bottom of its text area.
  textTop: number;
  textBottom: number;
}

// The header is empty (0 high); the footer is one line of the editor's text.
export function pageGeometry(footerHeight: number, headerHeight = 0, settings: PageSettings = pageSettings): PageGeometry {
  return {
    stride: settings.pageHeight + settings.pageGap,
    textTop: settings.marginTop + headerHeight + settings.contentMarginTop,
    textBottom: settings.pageHeight - settings.marginBottom - footerHeight - settings.contentMarginBottom,
  };
}

// The surface holds every page and its gap, so 40 px stay free below the last page.
export function surfaceHeight(pageCount: number, settings: PageSettings = pageSettings): number {
  return pageCount * (settings.pageHeight + settings.pageGap);
}
