import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultProjectData } from '../../state/defaults';
import { memoryStorage } from '../../state/memoryStorage.test-helper';
import { createProjectStore } from '../../state/store';
import { updateRecord } from '../shared/collectionStore';
import { decodeBase64Portable } from '../shared/dataUrl';
import { documentMimeType, downloadDocument, downloadFailureText, fileNameOf, sizeLabel, uploadDocument, type DocumentHost } from './documents';

describe('file name, type and size', () => {
  it.each([
    ['/home/ana/report.PDF', 'report.PDF'],
    ['C:\\Users\\ana\\notes.md', 'notes.md'],
    ['C:\\mixed\\dir/inner/deal.docx', 'deal.docx'],
    ['/odd/back\\slash.txt', 'slash.txt'],
    ['plain.txt', 'plain.txt'],
  ])('%s is named %s', (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });

  it.each([
    ['report.PDF', 'application/pdf'],
    ['a.txt', 'text/plain'],
    ['README.Md', 'text/markdown'],
    ['deal.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'],
    ['archive.tar.gz', 'application/octet-stream'],
    ['deal.doc', 'application/octet-stream'],
    ['PDF', 'application/pdf'], // no dot: the whole name is the extension
    ['notes', 'application/octet-stream'],
    ['x.constructor', 'application/octet-stream'],
  ])('%s is %s', (name, type) => {
    expect(documentMimeType(name)).toBe(type);
  });

  it.each([
    [2048, '2.0 KB'],
    [100, '0.1 KB'],
    [256, '0.3 KB'], // exactly 0.25: the half rounds up
    [0, '0.0 KB'],
    [5 * 1024 * 1024, '5120.0 KB'],
    [1587, '1.5 KB'],
    ['2048', '2.0 KB'],
    [{ bytes: 1 }, '0.0 KB'],
  ])('%j bytes show as %s', (size, text) => {
    expect(sizeLabel(size)).toBe(text);
  });
});

function host(answer: string | string[] | null, files: Record<string, Uint8Array> = {}) {
  return {
    openDialog: vi.fn<DocumentHost['openDialog']>(async () => answer),
    readFile: vi.fn<DocumentHost['readFile']>(async (path) => {
      const bytes = files[path];
      if (!bytes) throw new Error(`cannot open '${path}'`);
      return bytes;
    }),
  };
}

function openProject() {
  const store = createProjectStore(memoryStorage());
  store.getState().setProjectData({ ...defaultProjectData(), documents: [{ id: 'old', name: 'kept.txt', notes: '' }] });
  return store;
}

describe('upload', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('appends the chosen file as a record with its name, type, size and exact bytes', async () => {
    const store = openProject();
    const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46, 0xff, 0x00]);
    const fake = host('C:\\contracts\\Deal.PDF', { 'C:\\contracts\\Deal.PDF': bytes });
    await uploadDocument(store, fake);

    expect(fake.openDialog).toHaveBeenCalledWith({ filters: [{ name: 'Documents', extensions: ['pdf', 'txt', 'md', 'docx'] }], multiple: false });
    const [kept, added] = store.getState().projectData.documents;
    expect(kept?.id).toBe('old');
    expect(added).toEqual({ id: expect.stringMatching(/^\d{13}$/), name: 'Deal.PDF', type: 'application/pdf', size: 6, url: 'data:application/pdf;base64,JVBERv8A', notes: '' });
    expect(Object.keys(added!)).toEqual(['id', 'name', 'type', 'size', 'url', 'notes']);
    expect(store.getState().isDirty).toBe(true);
  });

  it.each([
    ['the dialog fails', { openDialog: async () => { throw new Error('no dialog'); }, readFile: async () => new Uint8Array() }],
    ['the read fails', host('/gone.txt')],
  ])('adds nothing, logs and alerts when %s', async (_, fake) => {
    const alert = vi.fn();
    vi.stubGlobal('window', { alert });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = openProject();
    const before = store.getState().projectData;
    await uploadDocument(store, fake);
    expect(store.getState().projectData).toBe(before);
    expect(alert).toHaveBeenCalledWith('Failed to load document. Note: Very large files may crash the editor.');
    expect(error).toHaveBeenCalledWith('Failed to load document', expect.any(Error));
    error.mockRestore();
  });

  it('adds nothing and shows nothing when cancelled', async () => {
    const alert = vi.fn();
    vi.stubGlobal('window', { alert });
    const store = openProject();
    await uploadDocument(store, host(null));
    expect(store.getState().isDirty).toBe(false);
    expect(alert).not.toHaveBeenCalled();
  });

  it('applies a late read to the collection as it is then, and drops it once another project is open', async () => {
    const store = openProject();
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const slow = host('/a.txt', { '/a.txt': new Uint8Array([104, 105]) });
    slow.readFile.mockImplementation(async () => {
      await gate;
      return new Uint8Array([104, 105]);
    });

    const upload = uploadDocument(store, slow);
    updateRecord(store, 'documents', 'old', { notes: 'meanwhile' });
    release();
    await upload;
    expect(store.getState().projectData.documents.map((d) => [d.name, d.notes])).toEqual([['kept.txt', 'meanwhile'], ['a.txt', '']]);

    let releaseLate!: () => void;
    const lateGate = new Promise<void>((resolve) => (releaseLate = resolve));
    slow.readFile.mockImplementation(async () => {
      await lateGate;
      return new Uint8Array([1]);
    });
    const late = uploadDocument(store, slow);
    store.getState().setProjectData(defaultProjectData());
    releaseLate();
    await late;
    expect(store.getState().projectData.documents).toEqual([]);
  });
});

describe('download', () => {
  afterEach(() => vi.unstubAllGlobals());

  // Every remainder modulo 3 and every byte value, where a decoding slip would show.
  it.each([0, 1, 2, 3, 4, 5, 256, 100_003])('gives back exactly the %i uploaded bytes under the card name', async (length) => {
    const bytes = new Uint8Array(length).map((_, i) => (i * 7919 + 13) & 0xff);
    const store = openProject();
    await uploadDocument(store, host('/in/Data File.bin', { '/in/Data File.bin': bytes }));
    const record = store.getState().projectData.documents[1]!;
    const save = vi.fn(async () => '/saved');
    await downloadDocument(record, save);
    expect(save).toHaveBeenCalledTimes(1);
    const [given, name] = save.mock.calls[0] as unknown as [Uint8Array, string];
    expect(name).toBe('Data File.bin');
    expect(given.length).toBe(length);
    expect(Buffer.from(given).equals(Buffer.from(bytes))).toBe(true);
  });

  it.each([
    ['a url that is not text', { id: 'd', name: 'x.pdf', url: 42 }],
    ['a url that is not a base64 data URL', { id: 'd', name: 'x.txt', url: 'data:text/plain,hello' }],
    ['broken base64', { id: 'd', name: 'x.txt', url: 'data:text/plain;base64,AB*D' }],
  ])('alerts instead of saving for %s', async (_, record) => {
    const alert = vi.fn();
    vi.stubGlobal('window', { alert });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const save = vi.fn(async () => null);
    await downloadDocument(record, save);
    expect(save).not.toHaveBeenCalled();
    expect(alert).toHaveBeenCalledWith(downloadFailureText);
    error.mockRestore();
  });

  it('reports a failed save, and takes a cancelled save quietly', async () => {
    const alert = vi.fn();
    vi.stubGlobal('window', { alert });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const record = { id: 'd', name: 'a.txt', url: 'data:text/plain;base64,aGk=' };
    await downloadDocument(record, async () => null);
    expect(alert).not.toHaveBeenCalled();
    await downloadDocument(record, async () => { throw new Error('disk full'); });
    expect(alert).toHaveBeenCalledWith(downloadFailureText);
    error.mockRestore();
  });
});

describe('decodeBase64Portable', () => {
  it.each([
    ['', []],
    ['AA==', [0]],
    ['AAE=', [0, 1]],
    ['+/+/', [0xfb, 0xff, 0xbf]],
    ['aGVs\nbG8=\r\n', [104, 101, 108, 108, 111]],
  ])('%j', (text, bytes) => {
    expect(Array.from(decodeBase64Portable(text))).toEqual(bytes);
  });
});
