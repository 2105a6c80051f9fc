// Main-thread work of a keystroke and of an Enter in the middle of a 120-page script (3,000 blocks,
// 25,000 words), in the real app, beside a bare contenteditable page holding the same blocks (the
// engine's floor). Work = from keydown until the input is handled, plus the next frame's own work
// (from its animation-frame callback until the frame is done); the wait for the frame is not counted.
import { test } from 'vitest';
import { type App, diagnosticsPage, launchApp } from '../tests/e2e/harness/app';
import { median, report } from './figures';
import { generateScript } from './scriptGenerator';

const keystrokes = Number(process.env.BENCH_KEYS ?? 40);
const enters = Number(process.env.BENCH_ENTERS ?? 15);
// BENCH_LAYOUT=standard types with the Standard page view on (laid out by the host) instead of the Classic pages.
const layout = process.env.BENCH_LAYOUT === 'standard' ? 'standard' : 'classic';

// Installed in the page: records the work of each key press.
function installProbe(): void {
  const samples: number[] = [];
  (window as unknown as { __keyWork: number[] }).__keyWork = samples;
  window.addEventListener('keydown', () => {
    const start = performance.now();
    setTimeout(() => {
      const handled = performance.now() - start;
      requestAnimationFrame(() => {
        const frame = performance.now();
        setTimeout(() => samples.push(handled + (performance.now() - frame)), 0);
      });
    }, 0);
  }, true);
}

async function measure(app: App, target: string, key: string, count: number): Promise<number[]> {
  await app.execute((css: string) => {
    const block = document.querySelector(css) as HTMLElement;
    block.scrollIntoView({ block: 'center' });
  }, target);
  await app.click(await app.find(target));
  await app.execute(() => ((window as unknown as { __keyWork: number[] }).__keyWork.length = 0));
  const editable = await app.find('[contenteditable="true"]');
  for (let i = 0; i < count; i++) {
    await app.sendKeys(editable, key);
    await app.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 30))));
  }
  return app.execute<number[]>(() => [...(window as unknown as { __keyWork: number[] }).__keyWork]);
}

test('typing in a 120-page script', async () => {
  const script = generateScript();
  const middle = Math.floor(script.content!.length / 2);

  const ours = await launchApp();
  let appKeys: number[];
  let appEnters: number[];
  try {
    await ours.session.setTimeouts({ script: 120_000 });
    await ours.clickOn('.home-card.new');
    await ours.execute((doc: unknown, pageLayout: string) => {
      const s = (window as unknown as { __reelquillTest: { store: { getState(): any } } }).__reelquillTest.store.getState();
      s.updateScriptContent(doc);
      if (pageLayout === 'standard') s.updateMetadata({ pageLayout });
    }, script, layout);
    await ours.clickOn('.sidebar-item[data-view="script"]');
    await ours.waitFor('the long script', () => ours.execute(() => document.querySelectorAll('.ProseMirror > *').length > 2900 || undefined), 60_000);
    await ours.execute(installProbe);
    const target = `.ProseMirror > :nth-child(${middle})`;
    appKeys = await measure(ours, target, 'x', keystrokes);
    appEnters = await measure(ours, target, '\uE007', enters);
  } finally {
    await ours.close();
  }

  const bare = await launchApp({ page: diagnosticsPage });
  let bareKeys: number[];
  let bareEnters: number[];
  try {
    await bare.execute((doc: { content: Array<{ content?: Array<{ text?: string }> }> }) => {
      const editor = document.createElement('div');
      editor.contentEditable = 'true';
      editor.style.cssText = 'width:635px;margin:0 auto;font:12pt "Courier Prime",monospace;white-space:pre-wrap;';
      for (const block of doc.content) {
        const div = document.createElement('div');
        div.textContent = (block.content ?? []).map((c) => c.text ?? '').join('');
        div.style.margin = '0 0 1em';
        editor.append(div);
      }
      document.body.replaceChildren(editor);
      document.body.style.overflow = 'auto';
      document.body.style.height = '100vh';
    }, script);
    await bare.execute(installProbe);
    const target = `[contenteditable] > :nth-child(${middle})`;
    bareKeys = await measure(bare, target, 'x', keystrokes);
    bareEnters = await measure(bare, target, '\uE007', enters);
  } finally {
    await bare.close();
  }

  const row = (values: number[]) => {
    const sorted = [...values].sort((a, b) => a - b);
    return `${median(values).toFixed(1)} / ${sorted[Math.floor(sorted.length * 0.95)]!.toFixed(1)} ms`;
  };
  report(`Typing in the middle of a ${script.content!.length}-block script, ${layout} pages (median / p95 of main-thread work)`, [
    ['ReelQuill keystroke', row(appKeys)],
    ['bare contenteditable keystroke', row(bareKeys)],
    ['keystroke ratio (target <= 1.3)', `${(median(appKeys) / median(bareKeys)).toFixed(2)}x`],
    ['ReelQuill Enter', row(appEnters)],
    ['bare contenteditable Enter', row(bareEnters)],
    ['Enter ratio (target <= 1.3)', `${(median(appEnters) / median(bareEnters)).toFixed(2)}x`],
  ]);
});
