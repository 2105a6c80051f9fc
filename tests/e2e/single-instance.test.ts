// One application per session: a second start with a file (a double-click in the file manager)
// hands the file to the running window over D-Bus (GApplication) and ends. Test builds are
// independent by default; here REELQUILL_APP_ID gives both starts an id of their own, on a private
// session bus.
import { execFileSync, spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { type App, binaryPath, launchApp } from './harness/app';

type TestWindow = { __reelquillTest: { store: { getState(): Record<string, any> } } };
const state = (app: App) =>
  app.execute<{ path: string | null; dirty: boolean; title: unknown; documentTitle: string }>(() => {
    const s = (window as unknown as TestWindow).__reelquillTest.store.getState();
    return { path: s.projectPath, dirty: s.isDirty, title: s.projectData?.metadata?.title, documentTitle: document.title };
  });

let folder: string;
let bus: ChildProcess;
let env: Record<string, string>;
let app: App;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'reelquill-handoff-'));
  for (const title of ['First', 'Second']) {
    writeFileSync(join(folder, `${title}.reelquill`), JSON.stringify({ version: 2, metadata: { title } }));
  }
  bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise<string>((done, failed) => {
    bus.on('error', failed);
    bus.stdout!.once('data', (data: Buffer) => done(data.toString().trim()));
  });
  env = { REELQUILL_APP_ID: `app.reelquill.Handoff${process.pid}`, DBUS_SESSION_BUS_ADDRESS: address };
  app = await launchApp({ env, dialogs: { confirm: [false, true] } });
});
afterAll(async () => {
  await app?.close();
  bus?.kill();
  rmSync(folder, { recursive: true, force: true });
});

// Starts the application again, as the file manager would; it must hand over and end at once.
function startAgain(args: string[], cwd = folder) {
  const run = spawnSync(binaryPath, args, { cwd, env: { ...process.env, ...env }, encoding: 'utf8', timeout: 15_000 });
  expect(run.status, `the second start ended with ${run.status ?? run.signal}: ${run.stderr}`).toBe(0);
}

test('a second start with a relative path opens it in the running window, whose title follows the project', async () => {
  startAgain(['First.reelquill']);
  await app.waitFor('the handed project', async () => ((await state(app)).path === join(folder, 'First.reelquill')) || undefined);
  expect(await state(app)).toMatchObject({ dirty: false, title: 'First', documentTitle: 'First — ReelQuill' });
  // The native window carries the page's title (what task bars and window switchers show).
  const found = execFileSync('xdotool', ['search', '--sync', '--name', '^First — ReelQuill$'], { encoding: 'utf8', timeout: 10_000 });
  expect(found.trim().split('\n')).toHaveLength(1);
  expect(app.logOf('confirm')).toEqual([]);
});

test('with unsaved edits it asks first: Cancel keeps the edits, OK opens the handed file', async () => {
  await app.sendKeys(await app.find('.dashboard-title'), ' (edited)');
  await app.waitFor('unsaved edits', async () => (await state(app)).dirty || undefined);
  const question = { kind: 'confirm', text: 'You have unsaved changes. Open another project and discard them?' };

  startAgain([join(folder, 'Second.reelquill')]);
  await app.waitFor('the first question', () => app.logOf('confirm').length === 1 || undefined);
  await app.settle();
  expect(app.logOf('confirm')).toEqual([{ ...question, answer: false }]);
  expect(await state(app)).toMatchObject({ path: join(folder, 'First.reelquill'), dirty: true, title: 'First (edited)' });

  startAgain([join(folder, 'Second.reelquill')]);
  await app.waitFor('the handed project', async () => ((await state(app)).path === join(folder, 'Second.reelquill')) || undefined);
  expect(app.logOf('confirm')).toEqual([{ ...question, answer: false }, { ...question, answer: true }]);
  expect(await state(app)).toMatchObject({ dirty: false, title: 'Second' });
});

test('a second start without a file leaves the open project as it is', async () => {
  startAgain([]);
  await app.settle();
  expect(await state(app)).toMatchObject({ path: join(folder, 'Second.reelquill'), dirty: false });
  expect(app.logOf('confirm')).toHaveLength(2);
});
