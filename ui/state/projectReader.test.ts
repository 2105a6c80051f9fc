import { afterEach, describe, expect, it, vi } from 'vitest';
import { receiveHandoff } from '../host/client';
import { readProjectAnswer } from './projectReader';

// A WebSocket that delivers the scripted messages as the reader asks for them: the first few at once, then
// one for each acknowledgement (as the host's server paces them), then closes.
class FakeSocket {
  static script: Array<string | Uint8Array> = [];
  static last: FakeSocket;
  binaryType = 'blob';
  acks = 0;
  closed = false;
  onmessage: ((event: { data: string | ArrayBuffer }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  private queue: Array<string | Uint8Array>;

  constructor(readonly url: string) {
    FakeSocket.last = this;
    this.queue = [...FakeSocket.script];
    queueMicrotask(() => {
      for (let i = 0; i < 3; i++) this.deliver();
    });
  }

  private deliver(): void {
    if (this.closed) return;
    const next = this.queue.shift();
    if (next === undefined) {
      this.closed = true;
      this.onclose?.();
      return;
    }
    const data = typeof next === 'string' ? next : next.slice().buffer;
    this.onmessage?.({ data });
  }

  send(): void {
    this.acks++;
    queueMicrotask(() => this.deliver());
  }

  close(): void {
    this.closed = true;
  }
}

afterEach(() => vi.unstubAllGlobals());

const handoff = { url: 'ws://127.0.0.1:4000/token', fromArchive: true };

function serve(...messages: Array<string | Uint8Array>): void {
  FakeSocket.script = messages;
  vi.stubGlobal('WebSocket', FakeSocket);
}

describe('receiving a large answer from the loopback handoff', () => {
  it('decodes text whose characters are split across messages', async () => {
    const bytes = new TextEncoder().encode('{"version":2,"metadata":{"title":"Été 🎬"}}');
    const cut = bytes.indexOf(0xf0) + 2; // inside the emoji's four bytes
    serve(String(bytes.length), bytes.slice(0, 5), bytes.slice(5, cut), bytes.slice(cut));
    expect(await readProjectAnswer(handoff)).toEqual({
      record: { version: 2, metadata: { title: 'Été 🎬' } },
      isFullProject: true,
    });
    expect(FakeSocket.last.url).toBe(handoff.url);
    expect(FakeSocket.last.binaryType).toBe('arraybuffer');
    expect(FakeSocket.last.acks).toBe(3);
    expect(FakeSocket.last.closed).toBe(true);
  });

  it.each<[string, Array<string | Uint8Array>, string]>([
    ['more bytes than announced', ['3', new Uint8Array([123, 125, 32, 32])], "the host's answer is longer than announced"],
    ['fewer bytes than announced', ['10', new Uint8Array([123, 125])], "the host's answer ended early"],
    ['no size first', [new Uint8Array([123, 125])], "the host's answer is longer than announced"],
    ['a size that is no number', ['ten', new Uint8Array([123, 125])], "the host's answer could not be read"],
  ])('refuses %s', async (_, messages, error) => {
    serve(...messages);
    await expect(receiveHandoff(handoff)).rejects.toThrow(error);
    expect(FakeSocket.last.closed).toBe(true);
  });

  it('reports a connection that fails', async () => {
    serve('2');
    const receiving = receiveHandoff(handoff);
    FakeSocket.last.onerror?.();
    await expect(receiving).rejects.toThrow("the host's answer could not be read");
  });

  it('refuses what is no project, as a small answer would be', async () => {
    const bytes = new TextEncoder().encode('[1,2]');
    serve(String(bytes.length), bytes);
    await expect(readProjectAnswer(handoff)).rejects.toThrow('the file does not hold a ReelQuill project');
  });
});

describe("the host's check of the record, which runs while the text travels", () => {
  const refused = () => Promise.reject(new Error('the project file is nested too deeply to open (more than 512 levels)'));
  it.each<[string, string, () => Promise<void>, string]>([
    ['a record the page reads but the host refuses', '{"version":2}', refused, 'nested too deeply'],
    ['text neither reads', '{"version":', refused, 'nested too deeply'],
    ['text only the page refuses', '[1]', () => Promise.resolve(), 'the file does not hold a ReelQuill project'],
  ])('%s is refused with the right reason', async (_, text, check, reason) => {
    await expect(readProjectAnswer({ text, fromArchive: true, checked: check() })).rejects.toThrow(reason);
  });

  it('gives the record only once the check has passed', async () => {
    let pass!: () => void;
    const checked = new Promise<void>((resolve) => (pass = resolve));
    let done = false;
    const reading = readProjectAnswer({ text: '{"version":2}', fromArchive: true, checked }).then((read) => ((done = true), read));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(done).toBe(false);
    pass();
    expect(await reading).toEqual({ record: { version: 2 }, isFullProject: true });
  });
});
