// The typed client of the native host: the only interface code that knows the IPC.

import type { SceneModel } from './sceneModel';

const IPC_BASE = 'reelquill://app/__ipc/';

/** A failed host call; `status` is the HTTP status, absent when the request never got an answer. */
export class HostError extends Error {
  readonly status: number | undefined;

  constructor(message: string, status?: number, options?: ErrorOptions) {
    super(message, options);
    this.name = 'HostError';
    this.status = status;
  }
}

export type FileFilter = { name: string; extensions: string[] };
export type OpenDialogOptions = { filters?: FileFilter[]; multiple?: boolean };
export type SaveDialogOptions = { filters?: FileFilter[]; defaultPath?: string };

type Body = { json: unknown } | { bytes: Uint8Array | ArrayBuffer } | { text: string };
type Decode<T> = (response: Response) => Promise<T>;

const asJson = <T>(response: Response): Promise<T> => response.json() as Promise<T>;
const asBytes = async (response: Response): Promise<Uint8Array> => new Uint8Array(await response.arrayBuffer());
const asText = (response: Response): Promise<string> => response.text();

// WebKitGTK crashes on Blob bodies, and a view's .buffer may hold bytes outside the view.
function exactBuffer(data: Uint8Array | ArrayBuffer): ArrayBuffer {
  if (!ArrayBuffer.isView(data)) return data;
  const { buffer, byteOffset, byteLength } = data;
  if (!(buffer instanceof ArrayBuffer)) return new Uint8Array(data).buffer;
  if (byteOffset === 0 && byteLength === buffer.byteLength) return buffer;
  return buffer.slice(byteOffset, byteOffset + byteLength);
}

async function errorText(response: Response): Promise<string> {
  try {
    const body: unknown = JSON.parse(await response.text());
    if (body && typeof body === 'object' && typeof (body as { error?: unknown }).error === 'string') {
      return (body as { error: string }).error;
    }
  } catch {
    // Not JSON: fall through to the status line.
  }
  return `HTTP ${response.status}`;
}

async function request<T>(
  command: string,
  decode: Decode<T>,
  body?: Body,
  query?: Record<string, string>,
  headers: Record<string, string> = {},
): Promise<T> {
  // encodeURIComponent, not URLSearchParams: a literal '+' must not come back as a space.
  const search = query
    ? '?' + Object.entries(query).map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v)}`).join('&')
    : '';
  const init: RequestInit = { method: 'POST', headers };
  if (body && 'json' in body) {
    init.body = JSON.stringify(body.json);
    init.headers = { ...headers, 'Content-Type': 'application/json' };
  } else if (body && 'text' in body) {
    // A string body travels as UTF-8 without a copy into an ArrayBuffer first.
    init.body = body.text;
    init.headers = { ...headers, 'Content-Type': 'text/plain; charset=utf-8' };
  } else if (body) {
    init.body = exactBuffer(body.bytes);
    init.headers = { ...headers, 'Content-Type': 'application/octet-stream' };
  }

  let response: Response;
  try {
    response = await fetch(IPC_BASE + command + search, init);
  } catch (err) {
    throw new HostError(err instanceof Error ? err.message : String(err), undefined, { cause: err });
  }
  if (!response.ok) throw new HostError(await errorText(response), response.status);
  try {
    return await decode(response);
  } catch (err) {
    const reason = err instanceof Error ? err.message : String(err);
    throw new HostError(`unreadable answer to ${command}: ${reason}`, response.status, { cause: err });
  }
}

const call = <T>(command: string, args?: unknown): Promise<T> =>
  request(command, asJson<T>, args === undefined ? undefined : { json: args });

export function getLaunchArgs(): Promise<string[]> {
  return call('get_launch_args');
}

export function greet(name: string): Promise<string> {
  return call('greet', { name });
}

export function openDialog(opts: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openDialog(opts?: OpenDialogOptions & { multiple?: false }): Promise<string | null>;
export function openDialog(opts: OpenDialogOptions): Promise<string | string[] | null>;
export function openDialog(opts: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return call('open_dialog', { filters: opts.filters, multiple: opts.multiple });
}

export function saveDialog(opts: SaveDialogOptions = {}): Promise<string | null> {
  return call('save_dialog', { filters: opts.filters, defaultPath: opts.defaultPath });
}

export function readFile(path: string): Promise<Uint8Array> {
  return request('read_file', asBytes, { json: { path } });
}

export function readTextFile(path: string): Promise<string> {
  return request('read_text_file', asText, { json: { path } });
}

export async function writeFile(path: string, data: Uint8Array | ArrayBuffer): Promise<void> {
  await request('write_file', asJson<null>, { bytes: data }, { path });
}

export async function writeTextFile(path: string, text: string): Promise<void> {
  await request('write_text_file', asJson<null>, { bytes: new TextEncoder().encode(text) }, { path });
}

/**
 * How a save treats the file it replaces: `overwrite` writes even when the file changed on disk since this
 * window read or wrote it (otherwise the save is refused with status 409); `versions` keeps the replaced file
 * as one of that many earlier versions.
 */
export type SaveProjectOptions = { overwrite?: boolean; versions?: number };

/** The status of a save refused because the file changed on disk since this window read or wrote it. */
export const changedOnDiskStatus = 409;

/** Packs the project's JSON text into a project archive and replaces the file at `path` with it. */
export async function saveProjectFile(path: string, json: string, options: SaveProjectOptions = {}): Promise<void> {
  const query: Record<string, string> = { path };
  if (options.overwrite) query.overwrite = '1';
  if (options.versions && options.versions > 0) query.versions = String(Math.min(100, Math.floor(options.versions)));
  await request('save_project', asJson<null>, { text: json }, query);
}

/** An earlier version of a project file, kept by a manual save: where it is, when it was written (ms), its bytes. */
export type EarlierVersion = { path: string; time: number; size: number };

/** The kept earlier versions of the project file at `path`, newest first. */
export function listVersions(path: string): Promise<EarlierVersion[]> {
  return call('list_versions', { path });
}

/**
 * A large answer's body left with the host's loopback server: one WebSocket to `url` receives it, once: its
 * size as text, then its bytes in binary messages, each of which the receiver acknowledges with any message.
 * Bodies through the app's scheme reach the page slowly and hold the host's main loop.
 */
export type Handoff = { url: string; fromArchive: boolean };

/**
 * A project file's text, or for a large file the address to receive it from (receiveHandoff). `checked`, when
 * there, settles once the host has checked the record (it does so while the text travels): the text may be
 * installed only after it resolved; it rejects with the reason the file is refused.
 */
export type ProjectFileAnswer = (ProjectFileText | Handoff) & { checked?: Promise<void> };

const handoffType = 'application/vnd.reelquill.handoff+json';

/** Replaces this window's recovery journal with the project's JSON text (written off the host's main thread). */
export async function writeJournal(json: string, path: string | null, title: string): Promise<void> {
  const query: Record<string, string> = { title };
  if (path) query.path = path;
  await request('write_journal', asJson<null>, { text: json }, query);
}

/** Removes this window's recovery journal: its work was saved or deliberately discarded. */
export async function discardJournal(): Promise<void> {
  await call('discard_journal');
}

/** Unsaved work of a window that did not close normally: its project's path (null if never saved), title and time. */
export type RecoverableWork = { id: string; path: string | null; title: string; time: number; size: number };

export function recoveryList(): Promise<RecoverableWork[]> {
  return call('recovery_list');
}

/** The recovered project's JSON text; the journal becomes this window's own until the work is saved. */
export function recoverJournal(id: string): Promise<string> {
  return request(
    'recover_journal',
    async (response) =>
      (response.headers.get('Content-Type') ?? '').startsWith(handoffType)
        ? receiveHandoff((await response.json()) as Handoff)
        : response.text(),
    { json: { id } },
    undefined,
    { 'X-Reelquill-Handoff': '1' },
  );
}

export async function discardRecovery(id: string): Promise<void> {
  await call('discard_recovery', { id });
}

/** The JSON text of a project file: the archive's "project.json", or the whole file when it is no archive. */
export type ProjectFileText = { text: string; fromArchive: boolean };

const isRecordType = (type: string | null) => (type ?? '').startsWith('application/json');

export function openProjectFile(path: string): Promise<ProjectFileText> {
  return request(
    'open_project',
    async (response) => ({ text: await response.text(), fromArchive: isRecordType(response.headers.get('Content-Type')) }),
    { json: { path } },
  );
}

const unreadable = "the host's answer could not be read";

// A handoff's body as text: each message is copied into one buffer of the announced size as it arrives (so the
// page keeps answering), and the whole is decoded once at the end. Decoding each message and joining the pieces
// took longer, and JSON.parse of the joined text longer again than of the one decoded whole. `progress` gets the
// share received, at most every tenth of a second.
export function receiveHandoff(handoff: Handoff, progress: (fraction: number) => void = () => {}): Promise<string> {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(handoff.url);
    socket.binaryType = 'arraybuffer';
    let body: Uint8Array | null = null;
    let size = -1;
    let received = 0;
    let told = performance.now();
    let settled = false;
    const settle = (error?: string) => {
      if (settled) return;
      settled = true;
      socket.close();
      const whole = body;
      body = null;
      if (error || !whole) reject(new Error(error ?? unreadable));
      else resolve(new TextDecoder().decode(whole));
    };
    socket.onmessage = (event: MessageEvent<string | ArrayBuffer>) => {
      if (typeof event.data === 'string') {
        const announced = Number(event.data);
        if (size >= 0 || !Number.isSafeInteger(announced) || announced < 0) return settle(unreadable);
        try {
          body = new Uint8Array(announced);
        } catch {
          return settle('not enough memory for the file\'s text');
        }
        size = announced;
      } else {
        if (size < 0 || received + event.data.byteLength > size) return settle("the host's answer is longer than announced");
        body!.set(new Uint8Array(event.data), received);
        received += event.data.byteLength;
        socket.send('next');
        const now = performance.now();
        if (now - told >= 100) {
          told = now;
          progress(received / size);
        }
      }
      if (received === size) settle();
    };
    socket.onerror = () => settle(unreadable);
    socket.onclose = () => settle("the host's answer ended early");
  });
}

let checks = 0;

export function openProjectAnswer(path: string): Promise<ProjectFileAnswer> {
  const check = `${Date.now().toString(36)}-${++checks}`;
  return request(
    'open_project',
    async (response): Promise<ProjectFileAnswer> => {
      const type = response.headers.get('Content-Type');
      // Asked at once: the host answers when its check is done, while the text is still on its way.
      const checked = call<null>('project_check', { id: check }).then(() => undefined);
      checked.catch(() => undefined);
      if (!(type ?? '').startsWith(handoffType)) return { text: await response.text(), fromArchive: isRecordType(type), checked };
      const handoff = (await response.json()) as { url: string; type: string };
      return { url: handoff.url, fromArchive: isRecordType(handoff.type), checked };
    },
    { json: { path, check } },
    undefined,
    { 'X-Reelquill-Handoff': '1' },
  );
}

export type PdfExportResult = { pages: number; warnings: string[] };

/** Lays out and writes the PDF described by the export payload's JSON text to `path`. */
export function exportPdfFile(path: string, payload: string): Promise<PdfExportResult> {
  return request('export_pdf', asJson<PdfExportResult>, { text: payload }, { path });
}

/** Writes the plain-text export of the payload's script document to `path`. */
export async function exportTxtFile(path: string, payload: string): Promise<void> {
  await request('export_txt', asJson<null>, { text: payload }, { path });
}

/** Writes the payload's script and title page as Fountain to `path`. */
export async function exportFountainFile(path: string, payload: string): Promise<void> {
  await request('export_fountain', asJson<null>, { text: payload }, { path });
}

/** Writes the payload's script and title page as FDX to `path`. */
export async function exportFdxFile(path: string, payload: string): Promise<void> {
  await request('export_fdx', asJson<null>, { text: payload }, { path });
}

/** A title page's fields as a Fountain or FDX file carries them; absent when empty. */
export type ImportedTitlePage = Partial<
  Record<'title' | 'credit' | 'author' | 'source' | 'draftDate' | 'contact' | 'copyright' | 'notes', string>
>;

/** A Fountain or FDX file read by the host: its name without the extension, the stored script, the title page. */
export type ImportedScript = { name: string; document: unknown; titlePage: ImportedTitlePage };

/** Reads a .fountain or .fdx file; rejects with the file, the line and the cause when it does not read. */
export function importScript(path: string): Promise<ImportedScript> {
  return call('import_script', { path });
}

export type StandardPages = {
  pages: number;
  // Where each page's text begins: the block's index, the character of its printed text, the line as printed.
  firstLines: Array<{ block: number; offset: number; text: string } | null>;
};

/** Lays out the payload's script in the Standard layout, off the host's main thread, and counts its pages. */
export function layoutPages(payload: string): Promise<StandardPages> {
  return request('layout_pages', asJson<StandardPages>, { text: payload });
}

/** The script's scenes with their pages, eighths, cast and mentions, computed by the host off its main thread. */
export function sceneModel(payload: string): Promise<SceneModel> {
  return request('scene_model', asJson<SceneModel>, { text: payload });
}

export type ReportKind = 'scenes' | 'cast' | 'characters' | 'props' | 'locations' | 'dood';

/** A report as the page shows it: every row as wide as `columns`. */
export type ReportTable = { title: string; columns: string[]; rows: string[][] };

/** One breakdown report of the payload's script, as a table. */
export function reportTable(payload: string, kind: ReportKind): Promise<ReportTable> {
  return request('report_table', asJson<ReportTable>, { text: payload }, { kind });
}

/**
 * Writes one breakdown report of the payload's script to `path`, as CSV or as PDF on the project's paper;
 * a PDF's warnings are those of the script's PDF (a script no installed font has).
 */
export function exportReportFile(
  path: string,
  payload: string,
  kind: ReportKind,
  format: 'csv' | 'pdf',
): Promise<{ warnings: string[] }> {
  return request('export_report', asJson<{ warnings: string[] }>, { text: payload }, { path, kind, format });
}

/** The paths of the files last dragged onto the window (a drop in the page carries no paths). */
export function droppedFiles(): Promise<string[]> {
  return call('dropped_files');
}

/** Files a second start of the application passed to this window, once each (the host then fires "reelquill-files-handed"). */
export function handedFiles(): Promise<string[]> {
  return call('handed_files');
}

/** Tells the host whether closing the window would lose unsaved changes. */
export async function setUnsavedChanges(value: boolean): Promise<void> {
  await call('set_unsaved_changes', { value });
}

/** Tells the host which theme the interface shows, so the window's backdrop and title bar match it. */
export async function setAppearance(dark: boolean): Promise<void> {
  await call('set_appearance', { dark });
}

/** Shows a message box; resolves at once, without waiting for the box to close. */
export async function message(text: string): Promise<void> {
  await call('message', { text });
}

export function confirm(text: string): Promise<boolean> {
  return call('confirm', { text });
}

/** Offers the bytes for saving under a suggested file name; resolves to the path written, or null if cancelled. */
export function download(data: Uint8Array | ArrayBuffer, fileName: string): Promise<string | null> {
  return request('download', asJson<string | null>, { bytes: data }, { name: fileName });
}

export async function openExternal(url: string): Promise<void> {
  await call('open_external', { url });
}

export async function showAbout(): Promise<void> {
  await call('show_about');
}

// The script view's Standard pages: per page its number, per block on it [block, first row, offset of each
// line's start...], the row of "(MORE)" and the repeated cue, when the page has them.
export type StandardView = {
  pages: Array<{ number: number; runs: number[][]; more?: number; cont?: string }>;
};

/** Lays out the payload's document in the Standard layout for the script view, off the host's main thread. */
export function layoutView(payload: string): Promise<StandardView> {
  return request('layout_view', asJson<StandardView>, { text: payload });
}

export const appWindow = {
  async startMove(): Promise<void> {
    await call('window_start_move');
  },
  async toggleMaximize(): Promise<void> {
    await call('window_toggle_maximize');
  },
  async minimize(): Promise<void> {
    await call('window_minimize');
  },
  async close(): Promise<void> {
    await call('window_close');
  },
};
