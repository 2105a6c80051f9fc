// Where the writer's notes ("[[ … ]]") and boneyard ("/* … */") lie in a block's text. They stay in the
// text as typed; the exports leave them out and the editor shows them greyed. Unterminated ones are text.

export interface NoteRange {
  readonly from: number;
  readonly to: number;
  readonly kind: 'note' | 'boneyard';
}

const markers = [
  { open: '[[', close: ']]', kind: 'note' },
  { open: '/*', close: '*/', kind: 'boneyard' },
] as const;

// Linear in the text: once an opener has no closer after it, that kind is not looked for again.
export function noteRanges(text: string): NoteRange[] {
  const ranges: NoteRange[] = [];
  const closed = markers.map(() => true);
  let at = 0;
  while (at < text.length) {
    let next: { index: number; marker: number } | null = null;
    markers.forEach((marker, index) => {
      if (!closed[index]) return;
      const found = text.indexOf(marker.open, at);
      if (found >= 0 && (next === null || found < next.index)) next = { index: found, marker: index };
      if (found < 0) closed[index] = false;
    });
    if (next === null) break;
    const { index, marker } = next as { index: number; marker: number };
    const { open, close, kind } = markers[marker]!;
    const end = text.indexOf(close, index + open.length);
    if (end < 0) {
      closed[marker] = false;
      at = index + open.length;
      continue;
    }
    ranges.push({ from: index, to: end + close.length, kind });
    at = end + close.length;
  }
  return ranges;
}
