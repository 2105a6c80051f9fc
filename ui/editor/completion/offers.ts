// What the completion offers in a cue or a scene heading, for the text before the cursor.
import { cueSpeaker, headingParts, placePrefixes, type Counts, type Vocabulary } from './vocabulary';

export type OfferKind = 'Character' | 'Extension' | 'Place' | 'Location' | 'Time';

export interface Offer {
  label: string;
  kind: OfferKind;
}

// What accepting an offer does: the text from `from` (a character of the block's text) to the cursor becomes `insert`.
export interface Completion {
  from: number;
  query: string;
  // Which part of the block is being completed: a dismissed popup stays away until the part changes.
  part: OfferKind;
  offers: Offer[];
  insert(offer: Offer): string;
}

export const maxOffers = 10;

export const cueExtensions = ['V.O.', 'O.S.', 'O.C.', "CONT'D"] as const;
export const timesOfDay = ['DAY', 'NIGHT', 'CONTINUOUS', 'LATER', 'MOMENTS LATER'] as const;

// Names matching `query` (any letter case): those that begin with it first, then those with a later word that
// begins with it ("SMITH" of "MR. SMITH"); within each,
// the most used first, then in the order given. A name equal to the query is a finished word: nothing is offered.
export function rank(names: Iterable<string>, uses: Counts, query: string): string[] | null {
  const wanted = query.toUpperCase();
  const starts: string[] = [];
  const holds: string[] = [];
  const order = new Map<string, number>();
  for (const name of names) {
    const upper = name.toUpperCase();
    if (order.has(upper)) continue;
    order.set(upper, order.size);
    if (upper === wanted) return null;
    if (upper.startsWith(wanted)) starts.push(upper);
    else if (wanted && upper.split(' ').some((word, index) => index > 0 && word.startsWith(wanted))) holds.push(upper);
  }
  const byUse = (a: string, b: string) => (uses.get(b) ?? 0) - (uses.get(a) ?? 0) || order.get(a)! - order.get(b)!;
  return [...starts.sort(byUse), ...holds.sort(byUse)].slice(0, maxOffers);
}

const offersOf = (names: string[] | null, kind: OfferKind): Offer[] => (names ?? []).map((label) => ({ label, kind }));

// The names of a project's records (a list of {name}); anything else counts as no names.
export function recordNames(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const names: string[] = [];
  for (const record of list) {
    const name = (record as { name?: unknown } | null)?.name;
    if (typeof name === 'string' && name.trim()) names.push(name.trim());
  }
  return names;
}

export interface Sources {
  vocabulary: Vocabulary;
  characters: readonly string[];
  locations: readonly string[];
}

// In a cue: "(" opens the extensions; otherwise the speakers of the script and the Characters module.
function cueCompletion(before: string, sources: Sources): Completion | null {
  const open = before.lastIndexOf('(');
  if (open >= 0 && !before.includes(')', open)) {
    const query = before.slice(open + 1);
    return {
      from: open,
      query,
      part: 'Extension',
      offers: offersOf(rank(cueExtensions, new Map(), query), 'Extension'),
      insert: (offer) => `(${offer.label})`,
    };
  }
  if (open >= 0) return null;
  const query = before.trimStart();
  if (!query.trim()) return null;
  const uses = sources.vocabulary.cues;
  return {
    from: before.length - query.length,
    query,
    part: 'Character',
    offers: offersOf(rank([...uses.keys(), ...sources.characters.map(cueSpeaker)], uses, query.trim()), 'Character'),
    insert: (offer) => offer.label,
  };
}

// In a heading: the place prefix at the start, then the location, then after " - " the time of day.
function headingCompletion(before: string, sources: Sources): Completion | null {
  const parts = headingParts(before);
  const { vocabulary } = sources;
  if (parts.prefixEnd === 0) {
    const query = before.trimStart();
    if (!query) return null;
    return {
      from: before.length - query.length,
      query,
      part: 'Place',
      offers: offersOf(rank(placePrefixes, new Map(), query), 'Place'),
      insert: (offer) => `${offer.label} `,
    };
  }
  // Right after the prefix or the dash, before anything is typed, the whole list is offered.
  if (parts.timeStart >= 0) {
    const query = before.slice(parts.timeStart).trimStart();
    return {
      from: before.length - query.length,
      query,
      part: 'Time',
      offers: offersOf(rank([...timesOfDay, ...vocabulary.times.keys()], vocabulary.times, query), 'Time'),
      insert: (offer) => offer.label,
    };
  }
  const query = before.slice(parts.prefixEnd).trimStart();
  const names = [...vocabulary.locations.keys(), ...sources.locations];
  return {
    from: before.length - query.length,
    query,
    part: 'Location',
    offers: offersOf(rank(names, vocabulary.locations, query), 'Location'),
    insert: (offer) => offer.label,
  };
}

// What to offer in a block of `type` whose text before the cursor is `before`; null where nothing is completed.
export function completionFor(type: string, before: string, sources: Sources): Completion | null {
  if (type === 'character') return cueCompletion(before, sources);
  if (type === 'sceneHeading') return headingCompletion(before, sources);
  return null;
}
