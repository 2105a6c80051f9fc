// Whether two JSON values would be written as the same text by JSON.stringify, found without writing either: a long
// script's stored form is compared with its document on every opening, and writing both as text cost tens of
// milliseconds per thousand blocks. As in the text, keys count in their order, a key whose value is undefined is left
// out, and undefined in an array reads as null.
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as unknown[];
    if (a.length !== other.length) return false;
    for (let index = 0; index < a.length; index++) if (!sameJson(a[index] ?? null, other[index] ?? null)) return false;
    return true;
  }
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keysOf = (value: Record<string, unknown>) => Object.keys(value).filter((key) => value[key] !== undefined);
  const keys = keysOf(left);
  const otherKeys = keysOf(right);
  if (keys.length !== otherKeys.length) return false;
  for (let index = 0; index < keys.length; index++) {
    const key = keys[index]!;
    if (key !== otherKeys[index] || !sameJson(left[key], right[key])) return false;
  }
  return true;
}
