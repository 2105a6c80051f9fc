// The paper behind the text: one sheet per page with its number, in a layer outside the editable content.
import { pageSettings, type PageSettings } from './pageSettings';

export class PageSheets {
  readonly layer: HTMLElement;

  constructor(private readonly settings: PageSettings = pageSettings) {
    this.layer = document.createElement('div');
    this.layer.className = 'page-sheets';
    this.layer.setAttribute('aria-hidden', 'true');
  }

  // Kept here: the engine counts an element's children on every read of childElementCount, so a loop on it is
  // quadratic in the pages (seconds for a script of a thousand pages).
  private shown = 0;

  get count(): number {
    return this.shown;
  }

  // Sheets are added or taken from the end only: the others keep their place and their number.
  setCount(count: number): void {
    for (; this.shown > count; this.shown--) this.layer.lastElementChild!.remove();
    if (this.shown >= count) return;
    const added = document.createDocumentFragment();
    for (; this.shown < count; this.shown++) added.append(this.sheet(this.shown));
    this.layer.append(added);
  }

  private sheet(index: number): HTMLElement {
    const { pageWidth, pageHeight, pageGap, marginRight, marginBottom } = this.settings;
    const sheet = document.createElement('div');
    sheet.className = 'page-sheet';
    Object.assign(sheet.style, { top: `${index * (pageHeight + pageGap)}px`, width: `${pageWidth}px`, height: `${pageHeight}px` });
    const number = document.createElement('span');
    number.className = 'page-number';
    Object.assign(number.style, { right: `${marginRight}px`, bottom: `${marginBottom}px` });
    number.textContent = String(index + 1);
    sheet.append(number);
    return sheet;
  }
}
