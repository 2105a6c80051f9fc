// Pictures and attached files are held in the project as base64 data URLs.

const alphabet = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
const fill = 61; // "="

// One pass into a byte buffer and one decode: linear time, no string grown piece by piece.
function encodeBase64(bytes: Uint8Array): string {
  const length = bytes.length;
  const out = new Uint8Array(Math.ceil(length / 3) * 4);
  let o = 0;
  let i = 0;
  for (; i + 2 < length; i += 3) {
    const v = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    out[o++] = alphabet[v >> 18]!;
    out[o++] = alphabet[(v >> 12) & 63]!;
    out[o++] = alphabet[(v >> 6) & 63]!;
    out[o++] = alphabet[v & 63]!;
  }
  if (i < length) {
    const hasSecond = i + 1 < length;
    const v = (bytes[i]! << 16) | ((hasSecond ? bytes[i + 1]! : 0) << 8);
    out[o++] = alphabet[v >> 18]!;
    out[o++] = alphabet[(v >> 12) & 63]!;
    out[o++] = hasSecond ? alphabet[(v >> 6) & 63]! : fill;
    out[o++] = fill;
  }
  return new TextDecoder().decode(out);
}

function base64(bytes: Uint8Array): string {
  // The engine's own encoder where it has one.
  const native = (bytes as Uint8Array & { toBase64?: () => string }).toBase64;
  return typeof native === 'function' ? native.call(bytes) : encodeBase64(bytes);
}

export function makeDataUrl(mimeType: string, bytes: Uint8Array): string {
  return `data:${mimeType};base64,${base64(bytes)}`;
}

// The text after the last "." of the path decides; anything but png and webp is taken for JPEG.
export function imageMimeType(path: string): string {
  const dot = path.lastIndexOf('.');
  const extension = dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
  if (extension === 'png') return 'image/png';
  if (extension === 'webp') return 'image/webp';
  return 'image/jpeg';
}

const sextets = new Int8Array(128).fill(-1);
alphabet.forEach((code, value) => (sextets[code] = value));

function isBase64Space(code: number): boolean {
  return code === 32 || code === 9 || code === 10 || code === 12 || code === 13;
}

// Straight into a byte buffer, without the binary string atob would build for a file of many megabytes.
export function decodeBase64Portable(text: string): Uint8Array {
  let end = text.length;
  while (end > 0 && (text.charCodeAt(end - 1) === fill || isBase64Space(text.charCodeAt(end - 1)))) end -= 1;
  const out = new Uint8Array(Math.floor((end * 3) / 4));
  let o = 0;
  let bits = 0;
  let buffer = 0;
  for (let i = 0; i < end; i += 1) {
    const code = text.charCodeAt(i);
    const value = code < 128 ? sextets[code]! : -1;
    if (value < 0) {
      if (isBase64Space(code)) continue;
      throw new Error(`invalid base64 character at offset ${i}`);
    }
    buffer = ((buffer << 6) | value) & 0xffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[o++] = (buffer >> bits) & 0xff;
    }
  }
  return o === out.length ? out : out.subarray(0, o);
}

function decodeBase64(text: string): Uint8Array {
  // The engine's own decoder where it has one.
  const native = (Uint8Array as unknown as { fromBase64?: (text: string) => Uint8Array }).fromBase64;
  return typeof native === 'function' ? native.call(Uint8Array, text) : decodeBase64Portable(text);
}

// The exact bytes a base64 data URL holds; anything else is refused rather than guessed at.
export function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(',');
  const header = comma < 0 ? '' : url.slice(0, comma).toLowerCase();
  if (!header.startsWith('data:') || !header.endsWith(';base64')) throw new Error('not a base64 data URL');
  return decodeBase64(url.slice(comma + 1));
}
