// Starts the real test build under WebKitWebDriver and hands the test a WebDriver session on it,
// plus helpers for the host's IPC, the scripted-dialog log and screenshots.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { endGroup, groupMembers, trackGroup } from './processes';
import { Session, newSession, waitForDriver } from './webdriver';

export const repoRoot = resolve(import.meta.dirname, '../../..');
export const binaryPath = resolve(process.env.REELQUILL_BINARY ?? join(repoRoot, 'build/test/reelquill'));

/** Answers for dialogs, taken in order; null cancels. See tests/e2e/README.md. */
export type ScriptedDialogs = {
  open?: (string | string[] | null)[];
  save?: (string | null)[];
  confirm?: boolean[];
  /** The paths of each drop of files on the window (a drag from another program, which WebDriver cannot make). */
  drop?: string[][];
};

/** One line of the test log written by the app's scripted platform. */
export type LogEntry =
  | { kind: 'message'; text: string }
  | { kind: 'confirm'; text: string; answer: boolean }
  | { kind: 'open_dialog'; filters: { name: string; extensions: string[] }[]; multiple: boolean }
  | { kind: 'save_dialog'; filters: { name: string; extensions: string[] }[]; defaultPath: string }
  | { kind: 'open_external'; url: string }
  | { kind: 'download'; path: string }
  | { kind: 'window'; operation: 'start_move' | 'toggle_maximize' | 'minimize' | 'close' | 'about' }
  | { kind: 'appearance'; dark: boolean };

export type LaunchOptions = {
  /** Arguments after the binary; "--automation" is always first. */
  args?: string[];
  dialogs?: ScriptedDialogs;
  /** XDG_DATA_HOME for the app (web storage lives below it); a fresh folder when absent. */
  dataDir?: string;
  /** Keep the temporary folder (log, dialogs file, data) after close(), e.g. to look at it. */
  keepTemp?: boolean;
  env?: Record<string, string>;
  /**
   * A page of the app to show instead of the interface, e.g. "/diagnostics.html" (test builds
   * only), which has one button per host service and prints each result into #out.
   */
  page?: string;
  /** Another build of the app to start (a benchmark's baseline); named `reelquill` like the test build. */
  binary?: string;
};

/** A host call answered with a non-2xx status. */
export class HostCallError extends Error {
  constructor(
    readonly command: string,
    readonly status: number,
    message: string,
  ) {
    super(message);
    this.name = 'HostCallError';
  }
}

/** Raw bytes, text or a JSON value as the body of a host call. */
export type CallBody = Uint8Array | string | object | number | boolean | null;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function freePort(): Promise<number> {
  return new Promise((done, failed) => {
    const server = createServer();
    server.unref();
    server.on('error', failed);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => (typeof address === 'object' && address ? done(address.port) : failed(new Error('no port'))));
    });
  });
}

const openApps = new Set<App>();

/** Closes every app a test file left open; the shared setup file calls it after each file. */
export async function closeAllApps(): Promise<void> {
  await Promise.allSettled([...openApps].map((app) => app.close()));
}

export class App {
  /** The folder holding this run's dialogs script, log and (unless given) data and cache folders. */
  readonly temp: string;
  readonly dataDir: string;
  readonly logPath: string;
  private closed = false;

  constructor(
    readonly session: Session,
    private readonly driver: ChildProcess,
    private readonly output: () => string,
    temp: string,
    dataDir: string,
    private readonly keepTemp: boolean,
  ) {
    this.temp = temp;
    this.dataDir = dataDir;
    this.logPath = join(temp, 'log.jsonl');
    openApps.add(this);
  }

  // The WebDriver calls, bound to this app's session.
  execute: Session['execute'] = (fn, ...args) => this.session.execute(fn, ...args);
  evaluate: Session['evaluate'] = (fn, ...args) => this.session.evaluate(fn, ...args);
  find: Session['find'] = (css) => this.session.find(css);
  findAll: Session['findAll'] = (css) => this.session.findAll(css);
  click: Session['click'] = (element) => this.session.click(element);
  sendKeys: Session['sendKeys'] = (element, text) => this.session.sendKeys(element, text);
  text: Session['text'] = (element) => this.session.text(element);
  attribute: Session['attribute'] = (element, name) => this.session.attribute(element, name);
  property: Session['property'] = (element, name) => this.session.property(element, name);
  rect: Session['rect'] = (element) => this.session.rect(element);
  actions: Session['actions'] = (sources) => this.session.actions(sources);
  navigate: Session['navigate'] = (url) => this.session.navigate(url);
  url: Session['url'] = () => this.session.url();
  windowRect: Session['windowRect'] = () => this.session.windowRect();
  setWindowRect: Session['setWindowRect'] = (rect) => this.session.setWindowRect(rect);

  /** Clicks the element matching `css`. */
  async clickOn(css: string): Promise<void> {
    await this.click(await this.find(css));
  }

  /**
   * Calls the host from inside the page, as the client does: POST reelquill://app/__ipc/<command>.
   * A Uint8Array goes as raw bytes (an ArrayBuffer), a string as raw text, anything else as JSON.
   * Resolves to the parsed JSON answer, the text of a text/* answer, or the bytes of any other;
   * rejects with a HostCallError carrying the host's error text.
   */
  async call(command: string, body?: CallBody, query?: Record<string, string>): Promise<any> {
    const search = query
      ? '?' + Object.entries(query).map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v)}`).join('&')
      : '';
    const payload =
      body === undefined
        ? null
        : body instanceof Uint8Array
          ? { base64: Buffer.from(body).toString('base64') }
          : typeof body === 'string'
            ? { text: body }
            : { text: JSON.stringify(body) };
    const answer = await this.evaluate<{ status: number; type: string; base64: string }>(
      async (url: string, payload: { base64?: string; text?: string } | null) => {
        let requestBody: ArrayBuffer | string | undefined;
        if (payload?.base64 !== undefined) {
          requestBody = Uint8Array.from(atob(payload.base64), (c) => c.charCodeAt(0)).buffer;
        } else if (payload) {
          requestBody = payload.text;
        }
        const response = await fetch(url, { method: 'POST', body: requestBody });
        const bytes = new Uint8Array(await response.arrayBuffer());
        let binary = '';
        for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return { status: response.status, type: response.headers.get('Content-Type') ?? '', base64: btoa(binary) };
      },
      `reelquill://app/__ipc/${command}${search}`,
      payload,
    );
    const bytes = new Uint8Array(Buffer.from(answer.base64, 'base64'));
    const text = () => Buffer.from(bytes).toString('utf8');
    if (answer.status < 200 || answer.status > 299) {
      let message = `HTTP ${answer.status}`;
      try {
        message = (JSON.parse(text()) as { error: string }).error ?? message;
      } catch {
        // not JSON: keep the status line
      }
      throw new HostCallError(command, answer.status, message);
    }
    if (answer.type.startsWith('application/json')) return JSON.parse(text());
    if (answer.type.startsWith('text/')) return text();
    return bytes;
  }

  /** The entries of the test log so far. */
  log(): LogEntry[] {
    if (!existsSync(this.logPath)) return [];
    return readFileSync(this.logPath, 'utf8')
      .split('\n')
      .filter((line) => line.trim() !== '')
      .map((line) => JSON.parse(line) as LogEntry);
  }

  /** The log entries of one kind. */
  logOf<K extends LogEntry['kind']>(kind: K): Extract<LogEntry, { kind: K }>[] {
    return this.log().filter((e): e is Extract<LogEntry, { kind: K }> => e.kind === kind);
  }

  /** Polls until `check` returns something other than undefined/null/false, and returns it. A page check's
   *  `undefined` comes back from WebDriver as null, so null must count as "not yet" too. */
  async waitFor<T>(what: string, check: () => T | Promise<T>, timeoutMs = 10_000): Promise<Exclude<T, false | undefined | null>> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await check();
      if (value !== undefined && value !== null && value !== false) return value as Exclude<T, false | undefined | null>;
      if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
      await sleep(40);
    }
  }

  /** Waits for a log entry matching `match`. */
  waitForLog(what: string, match: (entry: LogEntry) => boolean, timeoutMs?: number): Promise<LogEntry> {
    return this.waitFor(`log entry: ${what}\nlog so far: ${JSON.stringify(this.log())}`, () => this.log().find(match), timeoutMs);
  }

  /**
   * Lets everything the last input started reach the host: two animation frames, then a round trip
   * through the IPC (requests are answered in order of arrival), then a short pause for requests that
   * read their body asynchronously.
   */
  async settle(): Promise<void> {
    await this.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await this.call('get_launch_args');
    await sleep(150);
  }

  /**
   * Presses keys on the real X keyboard (xdotool, XTEST), e.g. keyboard('ctrl+a', 'ctrl+x'), after
   * giving the app's window the input focus. WebDriver's key actions are fed to the page directly,
   * so keys the page leaves unhandled never come back to GTK; shortcuts the host implements need
   * these.
   */
  async keyboard(...combos: string[]): Promise<void> {
    const name = basename(binaryPath).slice(0, 15); // /proc/<pid>/stat keeps 15 characters
    const app = groupMembers(this.driver.pid!).find((m) => m.name === name);
    if (!app) throw new Error(`no ${name} process in the driver's group`);
    const xdotool = (...args: string[]) => {
      try {
        return execFileSync('xdotool', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
      } catch (err) {
        const e = err as { code?: string; stderr?: string; message: string };
        if (e.code === 'ENOENT') throw new Error('xdotool is missing (Debian package xdotool)');
        throw new Error(`xdotool ${args.join(' ')} failed: ${e.stderr || e.message}`);
      }
    };
    const window = xdotool('search', '--onlyvisible', '--pid', String(app.pid)).trim().split('\n')[0];
    if (!window) throw new Error('the app has no visible window');
    xdotool('windowfocus', '--sync', window);
    xdotool('key', '--clearmodifiers', '--delay', '30', ...combos);
    await this.settle();
  }

  /**
   * Saves a PNG of the page, after two animation frames so the last change is painted. The window's
   * backdrop behind the transparent page is not part of a WebDriver screenshot (it would come out
   * black, and black text with it), so while capturing, a page with no background of its own gets
   * `backdrop` (default: the page's Canvas colour); `backdrop: null` captures it as it is.
   */
  async screenshot(path: string, { backdrop = 'Canvas' }: { backdrop?: string | null } = {}): Promise<Buffer> {
    const filled = await this.execute<boolean>((color: string | null) => {
      const transparent = (e: Element) => {
        const style = getComputedStyle(e);
        return style.backgroundColor === 'rgba(0, 0, 0, 0)' && style.backgroundImage === 'none';
      };
      if (color === null || !transparent(document.documentElement) || !transparent(document.body)) return false;
      document.documentElement.style.setProperty('background-color', color, 'important');
      return true;
    }, backdrop);
    try {
      await this.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const png = await this.session.screenshot();
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, png);
      return png;
    } finally {
      if (filled) await this.execute(() => document.documentElement.style.removeProperty('background-color'));
    }
  }

  /** Sends `signal` to the app's own process (not the driver), e.g. SIGKILL for a crash that runs no clean-up. */
  kill(signal: NodeJS.Signals): void {
    const name = basename(binaryPath).slice(0, 15);
    const app = groupMembers(this.driver.pid!).find((m) => m.name === name);
    if (!app) throw new Error(`no ${name} process in the driver's group`);
    process.kill(app.pid, signal);
  }

  /** The ids of the app's web processes (the engine's WebKitWebProcess, which runs the page). */
  webProcesses(): number[] {
    return groupMembers(this.driver.pid!).filter((m) => m.name === 'WebKitWebProces').map((m) => m.pid);
  }

  /** What the driver and the app printed so far. */
  get driverOutput(): string {
    return this.output();
  }

  /** Ends the session (which closes the app), stops the driver and removes the temporary folder. */
  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    openApps.delete(this);
    try {
      await this.session.delete(10_000).catch(() => {});
      // Give the app and its helper processes a moment to exit on their own, so web storage is flushed.
      await endGroup(this.driver.pid!, 3_000);
    } finally {
      if (!this.keepTemp) rmSync(this.temp, { recursive: true, force: true });
    }
  }
}

type Driver = { process: ChildProcess; base: string; output: () => string };

/** Starts WebKitWebDriver on a free port, trying another port if the one picked was taken meanwhile. */
async function startDriver(env: NodeJS.ProcessEnv): Promise<Driver> {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], {
      detached: true, // its own process group, which the app and WebKit's helpers join
      stdio: ['ignore', 'pipe', 'pipe'],
      env,
    });
    let output = '';
    const keep = (chunk: Buffer) => {
      output += chunk.toString();
      if (output.length > 64_000) output = output.slice(-48_000);
    };
    child.stdout!.on('data', keep);
    child.stderr!.on('data', keep);
    let exited: string | null = null;
    child.on('exit', (code, signal) => (exited = `exit code ${code}, signal ${signal}`));
    const failed = await new Promise<Error | null>((done) => {
      child.once('spawn', () => done(null));
      child.once('error', (err) => done(err));
    });
    if (failed) throw new Error(`cannot start WebKitWebDriver (Debian package webkit2gtk-driver): ${failed.message}`);
    trackGroup(child.pid!);
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitForDriver(base, 10_000, () => exited === null);
      return { process: child, base, output: () => output };
    } catch (err) {
      await endGroup(child.pid!, 0).catch(() => {});
      if (exited && attempt < 3) continue;
      const why = err instanceof Error ? err.message : String(err);
      throw new Error(`WebKitWebDriver on port ${port}: ${why}${exited ? ` (${exited})` : ''}\n${output}`);
    }
  }
}

/** The test build's page with one button per host service (ids #btn-*, #path, #text, #out, #link-*). */
export const diagnosticsPage = '/diagnostics.html';

async function waitUntilReady(session: Session): Promise<void> {
  const deadline = Date.now() + 30_000;
  // The app's page also loads its views in the background after the home screen (data-views-loaded is "false"
  // meanwhile): a user's first click comes later than that, and a test's should too.
  const ready = () => document.body?.dataset.ready === 'true' && document.body.dataset.viewsLoaded !== 'false';
  while (!(await session.execute<boolean>(ready))) {
    if (Date.now() > deadline) throw new Error('the page never set document.body.dataset.ready (and viewsLoaded)');
    await sleep(25);
  }
}

/** Starts the app under a fresh WebKitWebDriver and waits until the page says it is ready. */
export async function launchApp(options: LaunchOptions = {}): Promise<App> {
  const binary = options.binary ?? binaryPath;
  if (!existsSync(binary)) {
    throw new Error(`no test build at ${binary}: run cmake --preset test && cmake --build --preset test`);
  }
  const temp = mkdtempSync(join(tmpdir(), 'reelquill-e2e-'));
  const dataDir = options.dataDir ?? join(temp, 'data');
  mkdirSync(dataDir, { recursive: true });
  const dialogsPath = join(temp, 'dialogs.json');
  writeFileSync(dialogsPath, JSON.stringify({ open: [], save: [], confirm: [], ...options.dialogs }));

  const env = {
    ...process.env,
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    XDG_DATA_HOME: dataDir,
    XDG_CACHE_HOME: join(temp, 'cache'),
    REELQUILL_TEST_DIALOGS: dialogsPath,
    REELQUILL_TEST_LOG: join(temp, 'log.jsonl'),
    ...options.env,
  };
  let driver: Driver;
  try {
    driver = await startDriver(env);
  } catch (err) {
    if (!options.keepTemp) rmSync(temp, { recursive: true, force: true });
    throw err;
  }
  const { process: child, base, output } = driver;

  let session: Session | undefined;
  try {
    session = await newSession(base, {
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...(options.args ?? [])] },
    }).catch((err: Error) => {
      throw new Error(`${err.message} (no session: is it a test build, which alone accepts automation?)`);
    });
    await session.setTimeouts({ script: 30_000, pageLoad: 10_000, implicit: 0 });
    await waitUntilReady(session);
    if (options.page) {
      await session.navigate(`reelquill://app${options.page}`);
      await waitUntilReady(session);
    }
    return new App(session, child, output, temp, dataDir, options.keepTemp ?? false);
  } catch (err) {
    await session?.delete(5_000).catch(() => {});
    await endGroup(child.pid!, 0).catch(() => {});
    if (!options.keepTemp) rmSync(temp, { recursive: true, force: true });
    const why = err instanceof Error ? err.message : String(err);
    throw new Error(`launching ${binaryPath} failed: ${why}\n--- driver and app output ---\n${output() || '(none)'}`);
  }
}
