import { afterEach, describe, expect, it, vi } from 'vitest';
import { imageMimeType, makeDataUrl } from './dataUrl';
import { pickImageDataUrls, pickImagesOrReport, type ImageHost } from './pickImages';

describe('makeDataUrl', () => {
  // Every remainder modulo 3, where a padding error would show, and every byte value.
  it.each([0, 1, 2, 3, 4, 5, 256, 100_001])('%i bytes match standard base64', (length) => {
    const bytes = new Uint8Array(length).map((_, i) => (i * 7919 + 13) & 0xff);
    expect(makeDataUrl('image/png', bytes)).toBe(`data:image/png;base64,${Buffer.from(bytes).toString('base64')}`);
  });

  it('encodes a view into a larger buffer by its own bytes only', () => {
    const buffer = new Uint8Array([9, 9, 0xfb, 0xff, 0xbf, 9]);
    expect(makeDataUrl('image/jpeg', buffer.subarray(2, 5))).toBe('data:image/jpeg;base64,+/+/');
  });
});

describe('imageMimeType', () => {
  it.each([
    ['/pics/a.png', 'image/png'],
    ['/pics/A.PNG', 'image/png'],
    ['/pics/a.jpg', 'image/jpeg'],
    ['/pics/a.jpeg', 'image/jpeg'],
    ['/pics/a.JPEG', 'image/jpeg'],
    ['/pics/a.webp', 'image/webp'],
    ['/pics/a.WebP', 'image/webp'],
    ['/pics/archive.png.jpg', 'image/jpeg'],
    ['/pics.png/noextension', 'image/jpeg'],
    ['/pics/noextension', 'image/jpeg'],
  ])('%s -> %s', (path, mime) => {
    expect(imageMimeType(path)).toBe(mime);
  });
});

function fakeHost(answer: string | string[] | null, files: Record<string, number[]> = {}) {
  const host = {
    openDialog: vi.fn<ImageHost['openDialog']>(async () => answer),
    readFile: vi.fn<ImageHost['readFile']>(async (path) => {
      const bytes = files[path];
      if (!bytes) throw new Error(`cannot open '${path}': no such file`);
      return new Uint8Array(bytes);
    }),
  };
  return host;
}

describe('pickImageDataUrls', () => {
  it.each([false, true])('asks for the Images filter with multiple=%s', async (multiple) => {
    const host = fakeHost(null);
    await pickImageDataUrls(multiple, host);
    expect(host.openDialog).toHaveBeenCalledWith({
      filters: [{ name: 'Images', extensions: ['png', 'jpeg', 'jpg', 'webp'] }],
      multiple,
    });
  });

  it.each([
    ['cancel', null, []],
    ['one path', '/a.PNG', ['data:image/png;base64,AQ==']],
    ['several paths, in the dialog order', ['/b.webp', '/a.PNG', '/c.jpg'], ['data:image/webp;base64,Ag==', 'data:image/png;base64,AQ==', 'data:image/jpeg;base64,Aw==']],
  ])('%s', async (_, answer, expected) => {
    const host = fakeHost(answer, { '/a.PNG': [1], '/b.webp': [2], '/c.jpg': [3] });
    expect(await pickImageDataUrls(true, host)).toEqual(expected);
  });

  it('fails with the read error', async () => {
    await expect(pickImageDataUrls(true, fakeHost(['/missing.png']))).rejects.toThrow("cannot open '/missing.png'");
  });
});

describe('pickImagesOrReport', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['the dialog fails', { openDialog: async () => { throw new Error('dialog broke'); }, readFile: async () => new Uint8Array() }],
    ['one of several reads fails, dropping the files read before it', fakeHost(['/a.png', '/missing.png'], { '/a.png': [1] })],
  ])('logs and alerts "Failed to load image" when %s', async (_, host) => {
    const alert = vi.fn();
    vi.stubGlobal('window', { alert });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await pickImagesOrReport(true, host)).toEqual([]);
    expect(alert).toHaveBeenCalledWith('Failed to load image');
    expect(error).toHaveBeenCalledWith('Failed to load image', expect.any(Error));
    error.mockRestore();
  });

  it('shows nothing on cancel', async () => {
    const alert = vi.fn();
    vi.stubGlobal('window', { alert });
    expect(await pickImagesOrReport(false, fakeHost(null))).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
  });
});
