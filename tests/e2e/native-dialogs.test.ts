// Message boxes, confirmations and file choosers go to the native layer; in the test build the
// scripted provider answers them and logs what the user would have seen.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { type App, diagnosticsPage, launchApp } from './harness/app';

describe('alert and confirm from the page', () => {
  let app: App;
  beforeAll(async () => {
    app = await launchApp({ page: diagnosticsPage, dialogs: { confirm: [true, false] } });
  });
  afterAll(() => app?.close());

  test('alert() shows the text in a native message box', async () => {
    await app.execute(() => alert('x'));
    await app.waitForLog('message "x"', (e) => e.kind === 'message' && e.text === 'x');
  });

  test('confirm() blocks for the native answer: OK, then Cancel', async () => {
    const answers = await app.execute(() => [confirm('Delete this character?'), confirm('Delete this character?')]);
    expect(answers).toEqual([true, false]);
    expect(app.logOf('confirm')).toEqual([
      { kind: 'confirm', text: 'Delete this character?', answer: true },
      { kind: 'confirm', text: 'Delete this character?', answer: false },
    ]);
  });

  test('confirm() with no scripted answer left counts as Cancel', async () => {
    expect(await app.execute(() => confirm('Discard the draft?'))).toBe(false);
  });

  test('the page goes on working after its dialogs', async () => {
    expect(await app.call('greet', { name: 'after' })).toBe("Hello, after! You've been greeted from ReelQuill.");
  });
});

describe('message and confirm through the IPC', () => {
  let app: App;
  beforeAll(async () => {
    app = await launchApp({ page: diagnosticsPage, dialogs: { confirm: [false, true] } });
  });
  afterAll(() => app?.close());

  test('confirm answers each call with the user\'s choice, in order', async () => {
    expect(await app.call('confirm', { text: 'Remove the scene?' })).toBe(false);
    expect(await app.call('confirm', { text: 'Remove the act?' })).toBe(true);
    expect(app.logOf('confirm').map((e) => [e.text, e.answer])).toEqual([
      ['Remove the scene?', false],
      ['Remove the act?', true],
    ]);
  });

  test('the start page\'s Message button shows the text field\'s text', async () => {
    await app.clickOn('#btn-message');
    await app.waitForLog('the message', (e) => e.kind === 'message' && e.text === 'Scène 1 — INT. ATELIER ✓');
  });
});

describe('open and save dialogs answered by the script', () => {
  let app: App;
  const images = [{ name: 'Images', extensions: ['png', 'jpg'] }];
  beforeAll(async () => {
    app = await launchApp({
      page: diagnosticsPage,
      dialogs: {
        open: ['/home/writer/Act One.reelquill', ['/tmp/a.png', '/tmp/b b.jpg'], null],
        save: ['/home/writer/Übersetzung.fountain', null],
      },
    });
  });
  afterAll(() => app?.close());

  test.each([
    ['one file', {}, '/home/writer/Act One.reelquill', { filters: [], multiple: false }],
    ['several files', { multiple: true, filters: images }, ['/tmp/a.png', '/tmp/b b.jpg'], { filters: images, multiple: true }],
    ['cancelled', { multiple: true }, null, { filters: [], multiple: true }],
    ['nothing scripted left: cancelled', {}, null, { filters: [], multiple: false }],
  ])('open: %s', async (_, request, answer, logged) => {
    const before = app.logOf('open_dialog').length;
    expect(await app.call('open_dialog', request)).toEqual(answer);
    expect(app.logOf('open_dialog').slice(before)).toEqual([{ kind: 'open_dialog', ...logged }]);
  });

  test.each([
    ['a path', '/home/writer/Übersetzung.fountain'],
    ['cancelled', null],
  ])('save: %s', async (_, answer) => {
    const before = app.logOf('save_dialog').length;
    const filters = [{ name: 'Fountain', extensions: ['fountain'] }];
    expect(await app.call('save_dialog', { filters, defaultPath: 'Draft 2.fountain' })).toEqual(answer);
    expect(app.logOf('save_dialog').slice(before)).toEqual([
      { kind: 'save_dialog', filters, defaultPath: 'Draft 2.fountain' },
    ]);
  });

  test.each([
    ['open_dialog', { multiple: 'yes' }],
    ['open_dialog', { filters: [{ name: 'Text' }] }],
    ['save_dialog', { defaultPath: 7 }],
  ])('%s refuses bad arguments %j without showing a dialog', async (command, request) => {
    const before = app.log().length;
    await expect(app.call(command, request)).rejects.toMatchObject({ status: 400 });
    expect(app.log().length).toBe(before);
  });
});
