// A keystroke in a character's name field with 500 characters each holding a 1 MB picture, beside the
// same keystroke with one such character: the main-thread work it costs, timed inside the page.
import { test } from 'vitest';
import { type App, launchApp } from '../tests/e2e/harness/app';
import { png, pngChunk } from '../tests/e2e/harness/pictures';
import { median, report } from './figures';

const side = 590; // 590 x 590 RGB noise: a PNG of about 1 MB that does not compress
const blocks = 12; // the two projects take turns, so a change in the machine's load reaches both alike
const rounds = 8; // per block and measure
const warmUp = 2; // rounds of each block left out
const burst = 10; // keystrokes per sample

// A PNG of noise cut before its end, padded so its base64 text can be followed by the base64 of any ending.
function noisePrefix(): Buffer {
  let seed = 12345;
  const noise = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 16) & 255;
  const whole = png(side, side, () => [noise(), noise(), noise()]);
  const body = whole.subarray(0, whole.length - 12); // without IEND
  const pad = (3 - ((body.length + 16) % 3)) % 3;
  return Buffer.concat([body, pngChunk('tEXt', Buffer.from('Pad\0' + ' '.repeat(pad), 'latin1'))]);
}

// Each picture ends differently (a numbered comment, then IEND): 500 distinct valid images, not one shared text.
const ending = (index: number) =>
  Buffer.concat([pngChunk('tEXt', Buffer.from(`Comment\0${String(index).padStart(6, '0')}`, 'latin1')), pngChunk('IEND', new Uint8Array())]).toString('base64');

type Samples = { work: number[]; frame: number[] };

// A new project holding `count` characters, each with its own picture, the first one selected.
async function setUp(app: App, count: number, prefix: string): Promise<void> {
  await app.session.setTimeouts({ script: 300_000 });
  await app.clickOn('.home-card.new');
  const endings = Array.from({ length: count }, (_, i) => ending(i));
  await app.evaluate(
    async (prefixText: string, ends: string[]) => {
      const store = (window as any).__reelquillTest.store;
      const characters = ends.map((end, i) => ({
        id: String(1_700_000_000_000 + i), name: `Character ${i + 1}`, role: 'Extra', age: '', description: '', notes: '',
        photoDataUrl: `data:image/png;base64,${prefixText}${end}`,
      }));
      store.getState().setProjectData({ ...store.getState().projectData, characters });
      store.getState().setCurrentView('characters');
      await new Promise((r) => requestAnimationFrame(r));
      (document.querySelector('.list-row') as HTMLElement).click();
      const images = [...document.querySelectorAll('img')] as HTMLImageElement[];
      await Promise.all(images.map((i) => (i.complete ? null : new Promise((r) => i.addEventListener('load', r, { once: true })))));
      await new Promise((r) => setTimeout(r, 2000)); // let decoding and collection settle
      const listed = document.querySelectorAll('.list-row').length;
      if (listed !== ends.length) throw new Error(`${listed} rows listed for ${ends.length} characters`);
    },
    prefix,
    endings,
  );
}

// Keystrokes in the selected character's name field, timed in the page.
function measure(app: App): Promise<Samples> {
  return app.evaluate<Samples>(
    async (rounds: number, skip: number, burst: number) => {
      const field = document.querySelector('.detail-name') as HTMLInputElement;
      field.focus();
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      let typed = 0;
      // One keystroke as the page sees it, its handling, rendering, style and layout: a letter typed, then taken back.
      const keystroke = async () => {
        const insert = typed++ % 2 === 0;
        setValue.call(field, insert ? `${field.value}k` : field.value.slice(0, -1));
        field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: insert ? 'insertText' : 'deleteContentBackward', data: insert ? 'k' : null }));
        await Promise.resolve(); // anything the handler left to a microtask
        void document.body.offsetHeight;
      };
      const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));
      // A task queued from the animation-frame callback runs once that frame is rendered.
      const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const work: number[] = [];
      const toFrame: number[] = [];
      // Each keystroke in a frame of its own, as typed; the page's clock counts whole milliseconds, so a sample
      // is the mean of several keystrokes, whose rounding errors cancel out.
      for (let i = 0; i < rounds; i++) {
        let total = 0;
        for (let k = 0; k < burst; k++) {
          await frame();
          const start = performance.now();
          await keystroke();
          total += performance.now() - start;
        }
        if (i >= skip) work.push(total / burst);
      }
      for (let i = 0; i < rounds; i++) {
        await frame();
        const start = performance.now();
        await keystroke();
        await painted();
        if (i >= skip) toFrame.push(performance.now() - start);
      }
      return { work, frame: toFrame };
    },
    rounds,
    warmUp,
    burst,
  );
}

test('a keystroke in a character name: 500 characters with 1 MB pictures against one', async () => {
  const prefix = noisePrefix().toString('base64');
  const counts = [1, 500] as const;
  const apps: App[] = [];
  try {
    for (const count of counts) {
      const app = await launchApp();
      apps.push(app);
      await setUp(app, count, prefix);
    }
    const samples = counts.map((): Samples => ({ work: [], frame: [] }));
    for (let block = 0; block < blocks; block++) {
      for (let i = 0; i < counts.length; i++) {
        const taken = await measure(apps[i]!);
        samples[i]!.work.push(...taken.work);
        samples[i]!.frame.push(...taken.frame);
      }
    }
    const [one, many] = samples as [Samples, Samples];
    const ms = (values: number[]) => `${median(values).toFixed(2)} ms`;
    const ratio = (a: number[], b: number[]) => `${(median(a) / median(b)).toFixed(2)}x (budget: within 1.2x)`;
    const size = ((prefix.length * 3) / 4 / 1e6).toFixed(2);
    report(`Keystroke in a character's name field (medians of ${one.work.length}; pictures of ${size} MB)`, [
      ['input handling, render, style and layout: 1 character', ms(one.work)],
      ['input handling, render, style and layout: 500 characters', ms(many.work)],
      ['ratio', ratio(many.work, one.work)],
      ['to the next painted frame: 1 character', ms(one.frame)],
      ['to the next painted frame: 500 characters', ms(many.frame)],
      ['ratio', ratio(many.frame, one.frame)],
    ]);
  } finally {
    await Promise.all(apps.map((app) => app.close()));
  }
});
