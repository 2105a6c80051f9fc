// Replaces `array[from, to)` by `items` in place. The pages keep lists with an entry per box of a script that may
// hold tens of thousands: an edit replaces a few of them, and the engine copies such an array slowly (about a
// millisecond for twelve thousand entries), so the few are written where they lie.
export function replaceRange<T>(array: T[], from: number, to: number, items: readonly T[]): void {
  if (items.length === to - from) {
    for (let index = 0; index < items.length; index++) array[from + index] = items[index]!;
  } else if (items.length <= 1000) {
    array.splice(from, to - from, ...items);
  } else {
    // Too many to pass as arguments.
    const rest = array.slice(to);
    array.length = from;
    for (const item of items) array.push(item);
    for (const item of rest) array.push(item);
  }
}
