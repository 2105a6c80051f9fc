// A small W3C WebDriver client: only the calls the e2e tests need, over fetch.

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

/** A W3C WebDriver error answer ("no such element", "javascript error", ...). */
export class WebDriverError extends Error {
  constructor(
    readonly request: string,
    readonly error: string,
    message: string,
  ) {
    super(`${request}: ${error}${message ? `: ${message}` : ''}`);
    this.name = 'WebDriverError';
  }
}

export type ElementRef = { [ELEMENT_KEY]: string };
export type Rect = { x: number; y: number; width: number; height: number };

/** Special keys, as W3C key actions and Element Send Keys spell them. */
export const Key = {
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Enter: '\uE007',
  Backspace: '\uE003',
} as const;

export type PointerStep =
  | { type: 'pointerMove'; x: number; y: number; origin?: 'viewport' | 'pointer' | ElementRef; duration?: number }
  | { type: 'pointerDown'; button?: number }
  | { type: 'pointerUp'; button?: number }
  | { type: 'pause'; duration: number };

export type KeyStep = { type: 'keyDown'; value: string } | { type: 'keyUp'; value: string } | { type: 'pause'; duration?: number };

// A page function: the source of a function, or the function itself (sent as its source text, so it
// must not use anything from the test's scope).
export type PageFunction = string | ((...args: any[]) => unknown);

function functionBody(fn: PageFunction): string {
  return typeof fn === 'string' ? fn : `return (${fn.toString()}).apply(null, arguments);`;
}

async function send(base: string, method: string, path: string, body?: unknown, timeoutMs = 90_000): Promise<unknown> {
  const request = `${method} ${path}`;
  let response: Response;
  try {
    response = await fetch(base + path, {
      method,
      headers: body === undefined ? undefined : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (err) {
    throw new WebDriverError(request, 'no answer', err instanceof Error ? err.message : String(err));
  }
  const text = await response.text();
  let parsed: { value?: unknown } = {};
  try {
    parsed = text ? (JSON.parse(text) as { value?: unknown }) : {};
  } catch {
    throw new WebDriverError(request, `HTTP ${response.status}`, text.slice(0, 500));
  }
  const value = parsed.value as { error?: string; message?: string } | null | undefined;
  if (!response.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(request, value?.error ?? `HTTP ${response.status}`, value?.message ?? '');
  }
  return parsed.value;
}

/** Asks a driver for a new session; `capabilities` goes under alwaysMatch. */
export async function newSession(base: string, capabilities: Record<string, unknown>, timeoutMs = 20_000): Promise<Session> {
  const body = { capabilities: { alwaysMatch: capabilities } };
  const value = (await send(base, 'POST', '/session', body, timeoutMs)) as {
    sessionId: string;
    capabilities: Record<string, unknown>;
  };
  return new Session(base, value.sessionId, value.capabilities);
}

/** Polls GET /status until the driver says it is ready. */
export async function waitForDriver(base: string, timeoutMs: number, stillRunning: () => boolean): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let last = '';
  while (Date.now() < deadline) {
    if (!stillRunning()) throw new Error('the driver exited before it was ready');
    try {
      const status = (await send(base, 'GET', '/status', undefined, 1_000)) as { ready?: boolean };
      if (status.ready) return;
      last = 'not ready';
    } catch (err) {
      last = err instanceof Error ? err.message : String(err);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the driver did not get ready within ${timeoutMs} ms (${last})`);
}

export class Session {
  constructor(
    readonly base: string,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  private cmd(method: string, path: string, body?: unknown, timeoutMs?: number): Promise<unknown> {
    return send(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  delete(timeoutMs = 10_000): Promise<unknown> {
    return send(this.base, 'DELETE', `/session/${this.id}`, undefined, timeoutMs);
  }

  setTimeouts(timeouts: { script?: number; pageLoad?: number; implicit?: number }): Promise<unknown> {
    return this.cmd('POST', '/timeouts', timeouts);
  }

  navigate(url: string): Promise<unknown> {
    return this.cmd('POST', '/url', { url });
  }

  async url(): Promise<string> {
    return (await this.cmd('GET', '/url')) as string;
  }

  /** Runs `fn` in the page and returns what it returns. */
  execute<T = unknown>(fn: PageFunction, ...args: unknown[]): Promise<T> {
    return this.cmd('POST', '/execute/sync', { script: functionBody(fn), args }) as Promise<T>;
  }

  /** Runs `script` in the page; it ends by calling its last argument with the result. */
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.cmd('POST', '/execute/async', { script, args }) as Promise<T>;
  }

  /** Runs `fn` in the page and waits for the promise it returns; a rejection becomes a thrown Error. */
  async evaluate<T = unknown>(fn: PageFunction, ...args: unknown[]): Promise<T> {
    const source = typeof fn === 'string' ? `(function () { ${fn} })` : `(${fn.toString()})`;
    const outcome = await this.executeAsync<{ value?: T; error?: string }>(
      `const done = arguments[arguments.length - 1];
       const args = Array.prototype.slice.call(arguments, 0, -1);
       Promise.resolve().then(() => ${source}.apply(null, args)).then(
         (value) => done({ value }),
         (err) => done({ error: err && err.stack ? String(err.stack) : String(err) }));`,
      ...args,
    );
    if (outcome.error !== undefined) throw new Error(`page script failed: ${outcome.error}`);
    return outcome.value as T;
  }

  async find(css: string): Promise<ElementRef> {
    return (await this.cmd('POST', '/element', { using: 'css selector', value: css })) as ElementRef;
  }

  async findAll(css: string): Promise<ElementRef[]> {
    return (await this.cmd('POST', '/elements', { using: 'css selector', value: css })) as ElementRef[];
  }

  click(element: ElementRef): Promise<unknown> {
    return this.cmd('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  /** Types `text` into the element (focusing it first), as Element Send Keys does. */
  sendKeys(element: ElementRef, text: string): Promise<unknown> {
    return this.cmd('POST', `/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  clear(element: ElementRef): Promise<unknown> {
    return this.cmd('POST', `/element/${element[ELEMENT_KEY]}/clear`, {});
  }

  async text(element: ElementRef): Promise<string> {
    return (await this.cmd('GET', `/element/${element[ELEMENT_KEY]}/text`)) as string;
  }

  async attribute(element: ElementRef, name: string): Promise<string | null> {
    return (await this.cmd('GET', `/element/${element[ELEMENT_KEY]}/attribute/${encodeURIComponent(name)}`)) as string | null;
  }

  async property(element: ElementRef, name: string): Promise<unknown> {
    return this.cmd('GET', `/element/${element[ELEMENT_KEY]}/property/${encodeURIComponent(name)}`);
  }

  async rect(element: ElementRef): Promise<Rect> {
    return (await this.cmd('GET', `/element/${element[ELEMENT_KEY]}/rect`)) as Rect;
  }

  /** W3C Perform Actions with one mouse and/or one keyboard source; input state is released after. */
  async actions(sources: { pointer?: PointerStep[]; keys?: KeyStep[] }): Promise<void> {
    const list: unknown[] = [];
    if (sources.pointer) {
      const steps = sources.pointer.map((s) =>
        s.type === 'pointerMove' ? { duration: 0, origin: 'viewport', ...s } : s.type === 'pause' ? s : { button: 0, ...s },
      );
      list.push({ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps });
    }
    if (sources.keys) list.push({ type: 'key', id: 'keyboard', actions: sources.keys });
    if (sources.pointer && sources.keys) {
      // Sources run tick by tick side by side: pad the shorter one with pauses.
      const [a, b] = list as { actions: unknown[] }[];
      while (a!.actions.length < b!.actions.length) a!.actions.push({ type: 'pause', duration: 0 });
      while (b!.actions.length < a!.actions.length) b!.actions.push({ type: 'pause', duration: 0 });
    }
    try {
      await this.cmd('POST', '/actions', { actions: list });
    } finally {
      await this.cmd('DELETE', '/actions').catch(() => {});
    }
  }

  /** A PNG of the viewport. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.cmd('GET', '/screenshot')) as string, 'base64');
  }

  async windowRect(): Promise<Rect> {
    return (await this.cmd('GET', '/window/rect')) as Rect;
  }

  async setWindowRect(rect: Partial<Rect>): Promise<Rect> {
    return (await this.cmd('POST', '/window/rect', rect)) as Rect;
  }
}
