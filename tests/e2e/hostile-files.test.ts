// Hostile and odd project files in the real app, and a save under a file-size limit: the core's project reader
// refuses what cannot be opened safely, and whatever opens can be saved.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, binaryPath, launchApp } from './harness/app';
import { groupMembers } from './harness/processes';

type TestWindow = { __reelquillTest: { store: { getState(): Record<string, any> } } };
const corpus = join(import.meta.dirname, '../../core/tests/data/project-files');

// A 2 MiB archive whose project.json inflates to 2 GiB of zeros (it says so in its headers). After a full
// flush every MiB of zeros deflates to the same bytes, so one is repeated 2048 times.
function writeBomb(path: string): void {
  execFileSync('python3', ['-c', `
import sys, zlib, struct
z = zlib.compressobj(9, zlib.DEFLATED, -15)
mib = b"\\0" * (1 << 20)
first = z.compress(mib) + z.flush(zlib.Z_FULL_FLUSH)
each = z.compress(mib) + z.flush(zlib.Z_FULL_FLUSH)
stream = first + each * 2047 + z.flush(zlib.Z_FINISH)
crc = 0
for _ in range(2048): crc = zlib.crc32(mib, crc)
name = b"project.json"
size = 2048 << 20
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(stream), size, len(name), 0) + name
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc, len(stream), size, len(name), 0, 0, 0, 0, 0, 0) + name
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(stream), 0)
open(sys.argv[1], "wb").write(local + stream + central + end)
`, path]);
}

function appPid(app: App): number {
  const driver = (app as unknown as { driver: { pid: number } }).driver;
  const app_ = groupMembers(driver.pid).find((m) => m.name === basename(binaryPath).slice(0, 15));
  if (!app_) throw new Error('no app process');
  return app_.pid;
}

// Peak resident memory of a process so far, in MiB.
function peakMiB(pid: number): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmHWM:'))!;
  return Number(line.split(/\s+/)[1]) / 1024;
}

let folder: string;
let app: App;
beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-hostile-'));
  writeBomb(join(folder, 'bomb.reelquill'));
  writeFileSync(join(folder, 'deep.reelquill'), `{"version":2,"x":${'['.repeat(10_000)}${']'.repeat(10_000)}}`);
  copyFileSync(join(corpus, 'numeric-keys.json'), join(folder, 'keys.reelquill'));
  copyFileSync(join(corpus, 'archive-crc-error.reelquill'), join(folder, 'damaged.reelquill'));
  app = await launchApp();
});
afterAll(async () => {
  await app?.close();
  rmSync(folder, { recursive: true, force: true });
});

async function open(path: string): Promise<void> {
  await app.execute((p: string) => window.dispatchEvent(new CustomEvent('reelquill-open-project', { detail: { path: p } })), path);
}
const messages = () => app.logOf('message').map((e) => e.text as string);
async function nextMessage(count: number): Promise<string> {
  await app.waitFor(`message ${count}`, () => (messages().length >= count ? true : undefined));
  return messages()[count - 1]!;
}
const projectPath = () =>
  app.execute<string | null>(() => (window as unknown as TestWindow).__reelquillTest.store.getState().projectPath);

test('a 2 GiB archive bomb, a 10,000-deep file and a damaged archive are refused with what is wrong', async () => {
  const pid = appPid(app);
  const before = peakMiB(pid);
  const started = Date.now();
  await open(join(folder, 'bomb.reelquill'));
  expect(await nextMessage(1)).toBe(
    'Failed to open file: the project file is damaged or too large to open: project.json would exceed 128 MB');
  const elapsed = Date.now() - started;
  expect(elapsed).toBeLessThan(10_000);
  expect(peakMiB(pid) - before).toBeLessThan(256);

  await open(join(folder, 'deep.reelquill'));
  expect(await nextMessage(2)).toBe(
    'Failed to open file: the project file is nested too deeply to open (more than 512 levels)');
  await open(join(folder, 'damaged.reelquill'));
  expect(await nextMessage(3)).toBe('Failed to open file: damaged archive: CRC error');
  expect(await projectPath()).toBeNull();
});

test('a file whose keys look like numbers opens and is saved with version first', async () => {
  const path = join(folder, 'keys.reelquill');
  await open(path);
  await app.waitFor('the project', async () => ((await projectPath()) === path ? true : undefined));
  await app.keyboard('ctrl+s');
  await app.waitFor('the save', () => (messages().some((m) => m.startsWith('Project saved')) ? true : undefined));
  const text = execFileSync('python3', ['-c', 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("project.json").decode())', path],
    { encoding: 'utf8' }).trim();
  expect(text.startsWith('{"version":2,"0":"zero","123":[1],')).toBe(true);
  expect(JSON.parse(text).metadata.title).toBe('Keys');
});

test('past a file-size limit a save fails with the system\'s reason, the window stays, and no temporary file is left', async () => {
  const path = join(folder, 'keys.reelquill');
  const pid = appPid(app);
  // More than the limit below even once compressed.
  await app.execute(() => {
    const noise = Array.from({ length: 60_000 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
    (window as unknown as TestWindow).__reelquillTest.store.getState().updateMetadata({ notes: noise });
  });
  execFileSync('prlimit', ['--pid', String(pid), '--fsize=16384:']);
  const count = messages().length;
  await app.keyboard('ctrl+s');
  expect(await nextMessage(count + 1)).toBe(`Failed to save file: cannot write '${path}': file too large`);
  expect(await projectPath()).toBe(path); // the page still answers: SIGXFSZ did not end the app
  expect(readdirSync(folder).filter((name) => name.startsWith('.'))).toEqual([]);

  execFileSync('prlimit', ['--pid', String(pid), '--fsize=unlimited:']);
  await app.keyboard('ctrl+s');
  expect(await nextMessage(count + 2)).toBe('Project saved successfully!');
  expect(readdirSync(folder).filter((name) => name.startsWith('.'))).toEqual([]);
});
