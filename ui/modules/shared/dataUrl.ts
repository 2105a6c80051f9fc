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
