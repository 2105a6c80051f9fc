// The names a script already uses: its cues' speakers, its headings' locations and times of day, with how often
// each is used. Kept up to date from the blocks a transaction touched, never by reading the whole script again.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';

// The speaker a cue names: capitals, without extensions in brackets ("(V.O.)", "(CONT'D)") and extra spaces.
export function cueSpeaker(text: string): string {
  return text
    .replace(/\([^)]*\)?/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .toUpperCase();
}

// The place prefixes a heading may open with, as the completion offers them.
export const placePrefixes = ['INT.', 'EXT.', 'INT./EXT.', 'I/E'] as const;

// The written forms of a place prefix, longest first so that "INT./EXT." is not read as "INT.".
const prefixPattern = /^\s*(INT\.?\s*\/\s*EXT\.?|EXT\.?\s*\/\s*INT\.?|I\s*\/\s*E\.?|INT\.|EXT\.|EST\.)\s+/i;

export interface HeadingParts {
  // Characters of the text the prefix (with the space after it) takes; 0 when it has none yet.
  prefixEnd: number;
  location: string;
  // Where the time of day begins, after the last " - "; -1 when there is no " - ".
  timeStart: number;
  time: string;
}

export function headingParts(text: string): HeadingParts {
  const prefix = prefixPattern.exec(text);
  const prefixEnd = prefix ? prefix[0].length : 0;
  const dash = text.lastIndexOf(' - ');
  const timeStart = dash >= prefixEnd ? dash + 3 : -1;
  const location = text.slice(prefixEnd, timeStart < 0 ? undefined : dash).trim();
  return { prefixEnd, location, timeStart, time: timeStart < 0 ? '' : text.slice(timeStart).trim() };
}

export type Counts = Map<string, number>;

export interface Vocabulary {
  cues: Counts;
  locations: Counts;
  times: Counts;
}

export const emptyVocabulary = (): Vocabulary => ({ cues: new Map(), locations: new Map(), times: new Map() });

function count(map: Counts, name: string, by: number): void {
  if (!name) return;
  const next = (map.get(name) ?? 0) + by;
  if (next > 0) map.set(name, next);
  else map.delete(name);
}

// What one block adds to the vocabulary (by = 1) or takes away from it (by = -1).
function countBlock(vocabulary: Vocabulary, block: PMNode, by: 1 | -1): void {
  const type = block.type.name;
  if (type === 'character') {
    count(vocabulary.cues, cueSpeaker(block.textContent), by);
  } else if (type === 'sceneHeading') {
    const parts = headingParts(block.textContent);
    if (parts.prefixEnd === 0) return;
    count(vocabulary.locations, parts.location.toUpperCase(), by);
    count(vocabulary.times, parts.time.toUpperCase(), by);
  }
}

const counted = (node: PMNode) => node.type.name === 'character' || node.type.name === 'sceneHeading';

// The cues and headings in `ranges` of `doc`, each once.
function countedBetween(doc: PMNode, ranges: [number, number][]): PMNode[] {
  const seen = new Set<number>();
  const found: PMNode[] = [];
  for (const [from, to] of ranges) {
    // Typing stays inside one block: resolving its position (cached, the selection resolved it already) is
    // cheaper than walking the document's blocks up to it.
    const $from = doc.resolve(Math.max(0, Math.min(from, doc.content.size)));
    if ($from.parent.isTextblock && to <= $from.end()) {
      const start = $from.before();
      if (counted($from.parent) && !seen.has(start)) {
        seen.add(start);
        found.push($from.parent);
      }
      continue;
    }
    doc.nodesBetween(Math.max(0, from), Math.min(to, doc.content.size), (node, pos) => {
      if (!node.isTextblock) return true;
      if (counted(node) && !seen.has(pos)) {
        seen.add(pos);
        found.push(node);
      }
      return false;
    });
  }
  return found;
}

export function vocabularyOf(doc: PMNode): Vocabulary {
  const vocabulary = emptyVocabulary();
  for (const block of countedBetween(doc, [[0, doc.content.size]])) countBlock(vocabulary, block, 1);
  return vocabulary;
}

// The vocabulary without what `block` itself adds: the cue or heading being typed offers no name for its own letters.
export function withoutBlock(vocabulary: Vocabulary, block: PMNode): Vocabulary {
  const copy: Vocabulary = { cues: new Map(vocabulary.cues), locations: new Map(vocabulary.locations), times: new Map(vocabulary.times) };
  countBlock(copy, block, -1);
  return copy;
}

// The vocabulary after `tr`: the blocks its steps touched are taken away as they were and counted again as they are.
export function updateVocabulary(vocabulary: Vocabulary, tr: Transaction): Vocabulary {
  if (!tr.docChanged) return vocabulary;
  const maps = tr.mapping.maps;
  const before: [number, number][] = [];
  const after: [number, number][] = [];
  maps.forEach((map, index) => {
    map.forEach((oldStart, oldEnd, newStart, newEnd) => {
      // Back to the document before the transaction, and on to the one after it.
      let from = oldStart;
      let to = oldEnd;
      for (let i = index - 1; i >= 0; i--) {
        const inverse = maps[i]!.invert();
        from = inverse.map(from, -1);
        to = inverse.map(to, 1);
      }
      before.push([from, to]);
      after.push([tr.mapping.slice(index + 1).map(newStart, -1), tr.mapping.slice(index + 1).map(newEnd, 1)]);
    });
  });
  const gone = countedBetween(tr.before, before);
  const come = countedBetween(tr.doc, after);
  // Typing in action, dialogue and the rest leaves the vocabulary as it is.
  if (gone.length === 0 && come.length === 0) return vocabulary;
  const next: Vocabulary = { cues: new Map(vocabulary.cues), locations: new Map(vocabulary.locations), times: new Map(vocabulary.times) };
  for (const block of gone) countBlock(next, block, -1);
  for (const block of come) countBlock(next, block, 1);
  return next;
}
