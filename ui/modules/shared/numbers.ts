// Reading numbers that a file may hold as text, and showing them with a fixed number of decimals.

// The longest decimal number at the start of the text form, after white space; no number reads as 0.
export function readLeadingNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isNaN(value) ? 0 : value;
  let text: string;
  try {
    text = String(value);
  } catch {
    return 0; // a record from a file with a "toString" field of its own
  }
  const parsed = Number.parseFloat(text);
  return Number.isNaN(parsed) ? 0 : parsed;
}

// Half-up on the shortest decimal form of the magnitude, so a typed 1.005 shows as 1.01, and never in exponent form.
export function toFixedHalfUp(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return String(value);
  const [mantissa = '0', exponent = '0'] = String(Math.abs(value)).split('e');
  const [whole = '0', fraction = ''] = mantissa.split('.');
  let digits = whole + fraction;
  let point = whole.length + Number(exponent);
  if (point < 0) {
    digits = '0'.repeat(-point) + digits;
    point = 0;
  }
  digits = digits.padEnd(point + decimals + 1, '0');
  let units = BigInt(digits.slice(0, point + decimals) || '0');
  if (digits.charCodeAt(point + decimals) >= 53) units += 1n; // the next digit is 5 or more
  const text = units.toString().padStart(decimals + 1, '0');
  const shown = decimals === 0 ? text : `${text.slice(0, -decimals)}.${text.slice(-decimals)}`;
  // A negative amount that rounds to zero shows no sign.
  return value < 0 && units !== 0n ? `-${shown}` : shown;
}
