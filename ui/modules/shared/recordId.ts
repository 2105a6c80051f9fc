// Record ids: the creation time in milliseconds as a decimal integer, unique within a collection.

let lastIssued = 0;

// Two records made in the same millisecond, or after the clock stepped back, still get distinct ids.
export function newRecordId(existing: readonly unknown[] = [], now: number = Date.now()): string {
  const taken = new Set<unknown>();
  for (const record of existing) {
    if (typeof record === 'object' && record !== null) taken.add((record as { id?: unknown }).id);
  }
  let candidate = Math.max(Math.trunc(now), lastIssued + 1);
  while (taken.has(String(candidate))) candidate += 1;
  lastIssued = candidate;
  return String(candidate);
}
