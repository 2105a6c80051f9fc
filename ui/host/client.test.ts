import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as host from './client';
import { HostError } from './client';

type Sent = { url: string; init: RequestInit };

let sent: Sent[];
let answer: () => Promise<Response>;

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

beforeEach(() => {
  sent = [];
  answer = async () => json(null);
  vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
    sent.push({ url, init });
    return answer();
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const only = (): Sent => {
  expect(sent).toHaveLength(1);
  return sent[0]!;
};

const bytesOf = (body: unknown): number[] => {
  expect(body).toBeInstanceOf(ArrayBuffer);
  expect(body).not.toBeInstanceOf(Blob);
  return [...new Uint8Array(body as ArrayBuffer)];
};

describe('JSON calls', () => {
  const filters = [{ name: 'Images', extensions: ['png', 'jpg'] }];
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ['getLaunchArgs', () => host.getLaunchArgs(), 'get_launch_args', undefined],
    ['greet', () => host.greet('Zoë "Z"'), 'greet', { name: 'Zoë "Z"' }],
    ['openDialog', () => host.openDialog(), 'open_dialog', {}],
    ['openDialog multiple', () => host.openDialog({ filters, multiple: true }), 'open_dialog', { filters, multiple: true }],
    ['saveDialog', () => host.saveDialog({ filters, defaultPath: '/tmp/a b.txt' }), 'save_dialog', { filters, defaultPath: '/tmp/a b.txt' }],
    ['readFile', () => host.readFile('/tmp/x'), 'read_file', { path: '/tmp/x' }],
    ['readTextFile', () => host.readTextFile('/tmp/x'), 'read_text_file', { path: '/tmp/x' }],
    ['message', () => host.message('hi'), 'message', { text: 'hi' }],
    ['confirm', () => host.confirm('sure?'), 'confirm', { text: 'sure?' }],
    ['openExternal', () => host.openExternal('https://example.com/'), 'open_external', { url: 'https://example.com/' }],
    ['showAbout', () => host.showAbout(), 'show_about', undefined],
    ['startMove', () => host.appWindow.startMove(), 'window_start_move', undefined],
    ['toggleMaximize', () => host.appWindow.toggleMaximize(), 'window_toggle_maximize', undefined],
    ['minimize', () => host.appWindow.minimize(), 'window_minimize', undefined],
    ['close', () => host.appWindow.close(), 'window_close', undefined],
  ])('%s posts to its command with a JSON string body', async (_, run, command, body) => {
    await run();
    const { url, init } = only();
    expect(init.method).toBe('POST');
    expect(url).toBe(`reelquill://app/__ipc/${command}`);
    if (body === undefined) {
      expect(init.body).toBeUndefined();
    } else {
      expect(typeof init.body).toBe('string');
      expect(JSON.parse(init.body as string)).toEqual(body);
    }
  });
});

describe('raw-body commands', () => {
  // A strict percent-decoder, as the host's is: '+' stays '+'.
  const queryParam = (url: string, key: string): string => {
    const [base, query = ''] = url.split('?', 2);
    expect(base).not.toMatch(/[?#]/);
    expect(query).toMatch(/^[A-Za-z0-9\-._~%=]*$/);
    const [k, v = ''] = query.split('=');
    expect(k).toBe(key);
    return decodeURIComponent(v);
  };

  const senders: [string, (name: string) => Promise<unknown>, string, string][] = [
    ['writeFile', (p) => host.writeFile(p, new Uint8Array([1])), 'write_file', 'path'],
    ['writeTextFile', (p) => host.writeTextFile(p, 'x'), 'write_text_file', 'path'],
    ['download', (n) => host.download(new Uint8Array([1]), n), 'download', 'name'],
  ];
  const names = ['/tmp/my script.txt', '/tmp/#1?draft&final=2.txt', '/home/zoë/脚本 🎬.txt', 'a+b%20c.txt'];

  describe.each(senders)('%s', (_, send, command, key) => {
    it.each(names)('carries %j URL-encoded in the query', async (name) => {
      await send(name);
      const { url, init } = only();
      expect(init.method).toBe('POST');
      expect(url.startsWith(`reelquill://app/__ipc/${command}?`)).toBe(true);
      expect(queryParam(url, key)).toBe(name);
    });
  });

  it.each<[string, () => Promise<unknown>, number[]]>([
    ['an ArrayBuffer', () => host.writeFile('/f', new Uint8Array([0, 255, 7]).buffer), [0, 255, 7]],
    ['a whole Uint8Array', () => host.writeFile('/f', new Uint8Array([9, 8])), [9, 8]],
    ['a view onto a larger buffer', () => host.writeFile('/f', new Uint8Array([1, 2, 3, 4, 5, 6]).subarray(2, 5)), [3, 4, 5]],
    ['an empty view', () => host.writeFile('/f', new Uint8Array(8).subarray(4, 4)), []],
    ['a view for download', () => host.download(new Uint8Array([1, 2, 3, 4]).subarray(1, 3), 'n'), [2, 3]],
    ['text as UTF-8', () => host.writeTextFile('/f', 'é✓\n'), [0xc3, 0xa9, 0xe2, 0x9c, 0x93, 0x0a]],
  ])('sends %s as an ArrayBuffer of exactly its bytes', async (_, run, expected) => {
    await run();
    expect(bytesOf(only().init.body)).toEqual(expected);
  });
});

describe('answers', () => {
  it.each<[string, () => Promise<unknown>, Response, unknown]>([
    ['launch args', () => host.getLaunchArgs(), json(['/usr/bin/reelquill', '--x']), ['/usr/bin/reelquill', '--x']],
    ['greeting', () => host.greet('a'), json('Hello, a!'), 'Hello, a!'],
    ['cancelled dialog', () => host.openDialog({ multiple: true }), json(null), null],
    ['several paths', () => host.openDialog({ multiple: true }), json(['/a', '/b']), ['/a', '/b']],
    ['Cancel', () => host.confirm('?'), json(false), false],
    ['written path', () => host.download(new Uint8Array(), 'n'), json('/home/u/n'), '/home/u/n'],
    ['void', () => host.writeFile('/f', new Uint8Array()), json(null), undefined],
    ['bytes', () => host.readFile('/f'), new Response(new Uint8Array([0, 255, 10, 13])), new Uint8Array([0, 255, 10, 13])],
    ['text', () => host.readTextFile('/f'), new Response('INT. ÉTÉ — 🎬\r\n'), 'INT. ÉTÉ — 🎬\r\n'],
  ])('decodes %s', async (_, run, response, expected) => {
    answer = async () => response;
    expect(await run()).toEqual(expected);
  });

  it.each<[string, () => Promise<unknown>, Response, string | RegExp, number]>([
    ['the error field', () => host.greet(''), json({ error: 'name is empty' }, 400), 'name is empty', 400],
    ['the error field of a bytes command', () => host.readFile('/nope'), json({ error: 'No such file' }, 500), 'No such file', 500],
    ['an unknown command', () => host.showAbout(), json({ error: 'unknown command' }, 404), 'unknown command', 404],
    ['JSON without an error text', () => host.confirm('?'), json({ error: 42 }, 500), 'HTTP 500', 500],
    ['a non-JSON body', () => host.readTextFile('/f'), new Response('<h1>Forbidden</h1>', { status: 403 }), 'HTTP 403', 403],
    ['an empty body', () => host.message('x'), new Response(null, { status: 500 }), 'HTTP 500', 500],
    ['a malformed success', () => host.greet('a'), new Response('not json'), /^unreadable answer to greet: /, 200],
  ])('rejects with HostError from %s', async (_, run, response, text, status) => {
    answer = async () => response;
    const error = await run().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    if (typeof text === 'string') expect((error as HostError).message).toBe(text);
    else expect((error as HostError).message).toMatch(text);
    expect((error as HostError).status).toBe(status);
  });

  it.each<[string, Response, host.ProjectFileText | host.Handoff]>([
    ['an archive\'s record', json({ version: 2 }), { text: '{"version":2}', fromArchive: true }],
    ['an older plain file', new Response('{"content":""}', { headers: { 'Content-Type': 'text/plain; charset=utf-8' } }),
      { text: '{"content":""}', fromArchive: false }],
    ['a large record left with the loopback server',
      new Response(JSON.stringify({ url: 'ws://127.0.0.1:4000/ab12', type: 'application/json; charset=utf-8' }),
        { headers: { 'Content-Type': 'application/vnd.reelquill.handoff+json' } }),
      { url: 'ws://127.0.0.1:4000/ab12', fromArchive: true }],
  ])('openProjectAnswer accepts a handoff and decodes %s', async (_, response, expected) => {
    answer = async () => (sent.length === 1 ? response : json(null));
    const { checked, ...got } = await host.openProjectAnswer('/p.reelquill');
    expect(got).toEqual(expected);
    await expect(checked).resolves.toBeUndefined();
    expect(sent.map((s) => s.url)).toEqual(['reelquill://app/__ipc/open_project', 'reelquill://app/__ipc/project_check']);
    expect(sent[0]!.init.headers).toMatchObject({ 'X-Reelquill-Handoff': '1', 'Content-Type': 'application/json' });
    // The check is asked by the id the open gave.
    const { check } = JSON.parse(sent[0]!.init.body as string) as { path: string; check: string };
    expect(check).toMatch(/\S/);
    expect(JSON.parse(sent[1]!.init.body as string)).toEqual({ id: check });
  });

  it("openProjectAnswer's check rejects with the host's reason for refusing the record", async () => {
    answer = async () => (sent.length === 1 ? json({ version: 2 }) : json({ error: 'the project file is nested too deeply' }, 500));
    const { checked } = await host.openProjectAnswer('/p.reelquill');
    await expect(checked).rejects.toThrow('the project file is nested too deeply');
  });

  it('rejects with HostError carrying the message when fetch itself fails', async () => {
    const cause = new TypeError('Load failed');
    answer = () => Promise.reject(cause);
    const error = await host.writeFile('/f', new Uint8Array([1])).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    expect(error).toMatchObject({ message: 'Load failed', status: undefined, cause });
  });
});
