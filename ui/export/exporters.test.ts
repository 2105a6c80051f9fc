import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultProjectData } from '../state/defaults';
import type { ProjectData } from '../state/types';
import { exportPdf, exportScript, exportTxt } from './exporters';
import { breakdownPayload, defaultExportOptions, exportPayload, layoutPayload } from './exportPayload';

function fakeHost(path: string | null, fail?: Error) {
  const calls: Array<[string, unknown]> = [];
  return {
    calls,
    api: {
      saveDialog: vi.fn(async (opts: unknown) => (calls.push(['saveDialog', opts]), path)),
      exportPdfFile: vi.fn(async (p: string, payload: string) => {
        calls.push(['exportPdfFile', [p, JSON.parse(payload)]]);
        if (fail) throw fail;
        return { pages: 1, warnings: ['Failed to add image: not a picture'] };
      }),
      exportTxtFile: vi.fn(async (p: string, payload: string) => {
        calls.push(['exportTxtFile', [p, JSON.parse(payload)]]);
        if (fail) throw fail;
      }),
      exportFountainFile: vi.fn(async (p: string, payload: string) => {
        calls.push(['exportFountainFile', [p, JSON.parse(payload)]]);
        if (fail) throw fail;
      }),
      exportFdxFile: vi.fn(async (p: string, payload: string) => {
        calls.push(['exportFdxFile', [p, JSON.parse(payload)]]);
        if (fail) throw fail;
      }),
      message: vi.fn(async (text: string) => void calls.push(['message', text])),
    },
  };
}

afterEach(() => vi.restoreAllMocks());

describe('default file names and filters', () => {
  it.each([
    ['Night Train', 'Night Train.txt', 'Night Train.pdf'],
    ['', 'Untitled.txt', 'Untitled.pdf'],
  ])('title %j', async (title, txtName, pdfName) => {
    const data = { ...defaultProjectData(), metadata: { ...defaultProjectData().metadata, title } };
    const txt = fakeHost(null);
    await exportTxt(data, null, txt.api);
    expect(txt.calls).toEqual([['saveDialog', { defaultPath: txtName, filters: [{ name: 'Text File', extensions: ['txt'] }] }]]);
    const pdf = fakeHost(null);
    await exportPdf(data, null, defaultExportOptions, pdf.api);
    expect(pdf.calls).toEqual([['saveDialog', { defaultPath: pdfName, filters: [{ name: 'PDF Document', extensions: ['pdf'] }] }]]);
  });
});

describe('Fountain and FDX', () => {
  it.each([
    ['Fountain', 'Night Train.fountain', 'Fountain Screenplay', 'fountain', 'exportFountainFile'],
    ['FDX', 'Night Train.fdx', 'FDX Screenplay', 'fdx', 'exportFdxFile'],
  ] as const)('%s: a named default file, the script and the whole title page', async (format, name, filter, extension, write) => {
    const metadata = { ...defaultProjectData().metadata, title: 'Night Train', author: 'Ann', credit: 'Written by',
      source: 'A story', copyright: '(c) Ann', titleNotes: 'Draft 2' };
    const document = { type: 'doc', content: [] };
    const host = fakeHost(`/out/${name}`);
    await exportScript(format, { ...defaultProjectData(), metadata }, document, host.api);
    expect(host.calls).toEqual([
      ['saveDialog', { defaultPath: name, filters: [{ name: filter, extensions: [extension] }] }],
      [write, [`/out/${name}`, expect.objectContaining({ document, title: 'Night Train', author: 'Ann', credit: 'Written by',
        source: 'A story', copyright: '(c) Ann', titleNotes: 'Draft 2' })]],
    ]);
  });

  it('a failed write is shown', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const host = fakeHost('/out/x.fdx', new Error('disk full'));
    await exportScript('FDX', defaultProjectData(), null, host.api);
    expect(host.calls.at(-1)).toEqual(['message', 'Failed to export FDX: disk full']);
  });
});

describe('payload', () => {
  it('carries the title page, the chosen lists only, and only the printed fields of odd records', () => {
    const data = {
      ...defaultProjectData(),
      metadata: { ...defaultProjectData().metadata, title: 'T', author: 'A', contact: 7, draftDate: 'May' },
      characters: [{ id: '1', name: 'Ana', photoDataUrl: 'data:image/png;base64,AA', description: 'd', role: 'Lead' }, null, 'x'],
      props: [{ id: '2', name: 5 }],
      locations: 'not a list',
    } as unknown as ProjectData;
    const payload = JSON.parse(exportPayload(data, { type: 'doc', content: [] }, { ...defaultExportOptions, includeCharacters: true, includeProps: true, includeLocations: true }));
    expect(payload).toEqual({
      document: { type: 'doc', content: [] },
      options: { includeTitlePage: true, includeScript: true, includeCharacters: true, includeProps: true, includeLocations: true, includeCreditFooter: false },
      title: 'T', author: 'A', contact: '', draftDate: 'May', credit: '', source: '', copyright: '', titleNotes: '',
      pageLayout: 'classic', paperSize: 'letter', sceneNumbers: false, headingSpacing: 2, autoContd: true,
      characters: [{ name: 'Ana', photoDataUrl: 'data:image/png;base64,AA', description: 'd' }],
      locations: [],
      props: [{ name: '', photoDataUrl: '', description: '' }],
    });
    const unticked = JSON.parse(exportPayload(data, null, defaultExportOptions));
    expect([unticked.characters, unticked.document]).toEqual([[], null]);
  });
});

describe('page layout', () => {
  // Both exports and the page count send the project's choice; anything else in the file reads as the default.
  it.each([
    [{}, { pageLayout: 'classic', paperSize: 'letter', sceneNumbers: false, headingSpacing: 2, autoContd: true }],
    [{ pageLayout: 'standard', paperSize: 'a4', sceneNumbers: true, headingSpacing: 1, autoContd: false },
      { pageLayout: 'standard', paperSize: 'a4', sceneNumbers: true, headingSpacing: 1, autoContd: false }],
    // Only false turns the automatic CONT'D off.
    [{ pageLayout: 'Standard', paperSize: 'legal', sceneNumbers: 'yes', headingSpacing: '1', autoContd: 'no' },
      { pageLayout: 'classic', paperSize: 'letter', sceneNumbers: false, headingSpacing: 2, autoContd: true }],
  ])('metadata %j', async (fields, expected) => {
    const data = { ...defaultProjectData(), metadata: { ...defaultProjectData().metadata, ...fields } } as ProjectData;
    const document = { type: 'doc', content: [] };
    expect(JSON.parse(exportPayload(data, document, defaultExportOptions))).toMatchObject(expected);
    expect(JSON.parse(layoutPayload(data, document))).toEqual({ document, ...expected });
    const txt = fakeHost('/out/x.txt');
    await exportTxt(data, document, txt.api);
    expect(txt.calls[1]).toEqual(['exportTxtFile', ['/out/x.txt', expect.objectContaining({ document, ...expected })]]);
  });
});

describe('breakdown payload', () => {
  it('sends every record by id and name and the timeline, whatever the export options', () => {
    const data = {
      ...defaultProjectData(),
      characters: [{ id: 'c1', name: 'Anna', photoDataUrl: 'data:image/png;base64,AAAA', description: 'Tall.' }, null],
      props: [{ id: 'p1', name: 7 }],
      timeline: [{ id: 't1', time: '08:00 AM', title: 'Day 1', location: 'Diner', notes: 'Sc. 1' }],
    } as unknown as ProjectData;
    const payload = JSON.parse(breakdownPayload(data, null));
    expect(payload).toMatchObject({
      document: null,
      pageLayout: 'classic',
      characters: [{ id: 'c1', name: 'Anna' }],
      props: [{ id: 'p1', name: '' }],
      locations: [],
      timeline: [{ title: 'Day 1', time: '08:00 AM', location: 'Diner', notes: 'Sc. 1' }],
    });
    expect(payload.characters[0]).not.toHaveProperty('photoDataUrl');
  });
});

describe('failures', () => {
  it('a failed export is logged and shown, not passed off as done', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const pdf = fakeHost('/out/x.pdf', new Error("cannot write '/out/x.pdf': permission denied"));
    await exportPdf(defaultProjectData(), null, defaultExportOptions, pdf.api);
    expect(pdf.calls.at(-1)).toEqual(['message', "Failed to export PDF: cannot write '/out/x.pdf': permission denied"]);
    expect(console.error).toHaveBeenCalledWith('Failed to export PDF', expect.any(Error));

    const txt = fakeHost('/out/x.txt', new Error('disk full'));
    await exportTxt(defaultProjectData(), null, txt.api);
    expect(txt.calls.at(-1)).toEqual(['message', 'Failed to export TXT: disk full']);
  });

  it('picture warnings from the writer go to the console', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const pdf = fakeHost('/out/x.pdf');
    await exportPdf(defaultProjectData(), null, defaultExportOptions, pdf.api);
    expect(error).toHaveBeenCalledWith('Failed to add image: not a picture');
    expect(pdf.calls.map(([kind]) => kind)).toEqual(['saveDialog', 'exportPdfFile']);
  });
});
