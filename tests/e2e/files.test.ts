// File contents travel between the page and the disk unchanged, and a failed write changes nothing.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, test } from 'vitest';
import { type App, diagnosticsPage, launchApp } from './harness/app';

const allBytes = Uint8Array.from({ length: 256 }, (_, i) => i);
const startText = 'Scène 1 — INT. ATELIER ✓'; // the start page's text field

let app: App;
let folder: string;

beforeAll(async () => {
  app = await launchApp({ page: diagnosticsPage });
});
afterAll(() => app?.close());
beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-files-'));
  return () => rmSync(folder, { recursive: true, force: true });
});

/** Sets the start page's path field, clicks a button and returns the line it printed. */
async function press(button: string, path: string): Promise<string> {
  await app.execute((p: string) => {
    (document.getElementById('path') as HTMLInputElement).value = p;
    document.getElementById('out')!.textContent = '';
  }, path);
  await app.clickOn(button);
  return app.waitFor(`${button} to print its result`, async () => {
    const out = await app.execute<string>(() => document.getElementById('out')!.textContent ?? '');
    return out.endsWith('\n') ? out.trim() : undefined;
  });
}

describe('round trips through the host client', () => {
  test('all 256 byte values written and read back are the same bytes', async () => {
    const path = join(folder, 'bytes.bin');
    expect(await press('#btn-write-bytes', path)).toBe('write bytes: done');
    expect(new Uint8Array(readFileSync(path))).toEqual(allBytes);
    expect(await press('#btn-read-bytes', path)).toBe('read bytes: 256 bytes: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f …');
  });

  test('UTF-8 text is written as UTF-8 and reads back as the same text', async () => {
    const path = join(folder, 'Scène une.txt');
    expect(await press('#btn-write-text', path)).toBe('write text: done');
    expect(readFileSync(path)).toEqual(Buffer.from(startText, 'utf8'));
    expect(await press('#btn-read-text', path)).toBe(`read text: ${JSON.stringify(startText)}`);
  });

  test('a write replaces a longer file whole, keeping no tail of the old one', async () => {
    const path = join(folder, 'notes.txt');
    writeFileSync(path, 'x'.repeat(10_000));
    expect(await press('#btn-write-text', path)).toBe('write text: done');
    expect(readFileSync(path, 'utf8')).toBe(startText);
  });
});

describe('raw IPC bodies', () => {
  test('read_file answers the exact bytes; read_text_file the exact text', async () => {
    const path = join(folder, 'mixed.bin');
    const bytes = new Uint8Array([...allBytes, ...allBytes.slice().reverse(), 0, 0, 13, 10]);
    expect(await app.call('write_file', bytes, { path })).toBeNull();
    expect(new Uint8Array(readFileSync(path))).toEqual(bytes);
    expect(await app.call('read_file', { path })).toEqual(bytes);

    const text = 'EXT. CAFÉ — NIGHT\r\n\u00a0🎬 "quoted" \\ back\n';
    await app.call('write_text_file', text, { path: join(folder, 'text.txt') });
    expect(await app.call('read_text_file', { path: join(folder, 'text.txt') })).toBe(text);
  });

  test('a path with spaces, + and & survives the query string', async () => {
    const path = join(folder, 'Act 1 + 2 & more%20.txt');
    await app.call('write_text_file', 'plus', { path });
    expect(readdirSync(folder)).toEqual(['Act 1 + 2 & more%20.txt']);
  });

  test('a missing file is an error naming it', async () => {
    const path = join(folder, 'gone.reelquill');
    await expect(app.call('read_file', { path })).rejects.toMatchObject({
      status: 500,
      message: `cannot open '${path}': no such file or directory`,
    });
  });
});

describe('a failed write', () => {
  // Each case fails for a reason root meets too (tests may run as root, where permissions do not
  // stop a write). `keep` is the file whose bytes must survive.
  const cases: [string, (dir: string) => { target: string; keep: string; cause: string }][] = [
    [
      'the target is a folder',
      (dir) => {
        mkdirSync(join(dir, 'Draft.reelquill'));
        writeFileSync(join(dir, 'Draft.reelquill', 'inside.txt'), 'old inside');
        return { target: join(dir, 'Draft.reelquill'), keep: join(dir, 'Draft.reelquill', 'inside.txt'), cause: 'is a directory' };
      },
    ],
    [
      'the parent is a regular file',
      (dir) => {
        writeFileSync(join(dir, 'script.txt'), 'old script');
        return { target: join(dir, 'script.txt', 'child.txt'), keep: join(dir, 'script.txt'), cause: 'not a directory' };
      },
    ],
    [
      'the existing target\'s name leaves no room for the temporary file\'s',
      (dir) => {
        const name = 'n'.repeat(250);
        writeFileSync(join(dir, name), 'old long');
        return { target: join(dir, name), keep: join(dir, name), cause: 'file name too long' };
      },
    ],
  ];

  test.each(cases)('rejects naming the path when %s, and leaves the old file and no temporary file', async (_, setup) => {
    const { target, keep, cause } = setup(folder);
    const oldBytes = readFileSync(keep);
    const listing = () => readdirSync(folder, { recursive: true }).sort();
    const before = listing();

    expect(await press('#btn-write-text', target)).toBe(`write text failed: HostError: cannot write '${target}': ${cause}`);
    await expect(app.call('write_file', allBytes, { path: target })).rejects.toMatchObject({
      status: 500,
      message: `cannot write '${target}': ${cause}`,
    });

    expect(readFileSync(keep)).toEqual(oldBytes);
    expect(listing()).toEqual(before);
  });

  test('without a path is refused as a bad call', async () => {
    await expect(app.call('write_file', allBytes)).rejects.toMatchObject({ status: 400, message: "missing query parameter 'path'" });
  });
});
