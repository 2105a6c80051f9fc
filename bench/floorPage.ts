// The floor the app benchmarks measure against: the app's script view as it stands (markup and every style sheet,
// fonts included) copied into a page of the same size with nothing but the engine's own editing behind it.
import { type App, diagnosticsPage, launchApp } from '../tests/e2e/harness/app';

// Opens the floor beside `app`, whose Script view is showing.
export async function openFloor(app: App): Promise<App> {
  const { css, markup } = await app.execute<{ css: string; markup: string }>(() => {
    const rules = [...document.styleSheets].map((sheet) => [...sheet.cssRules].map((rule) => rule.cssText).join('\n')).join('\n');
    const scroller = document.querySelector('.script-view')!.parentElement!;
    return { css: rules, markup: `<div class="${scroller.className}" style="height:${scroller.clientHeight}px;width:${scroller.clientWidth}px;overflow:auto">${scroller.innerHTML}</div>` };
  });
  const floor = await launchApp({ page: diagnosticsPage });
  await floor.session.setTimeouts({ script: 300_000 });
  await floor.execute((styles: string, html: string) => {
    for (const link of document.querySelectorAll('link[rel="stylesheet"], style')) link.remove();
    const style = document.createElement('style');
    style.textContent = styles;
    document.head.append(style);
    document.body.innerHTML = html;
    document.body.style.margin = '0';
  }, css, markup);
  await floor.evaluate(() => document.fonts.ready.then(() => new Promise((r) => setTimeout(r, 1000))));
  return floor;
}

