// A long screenplay for measuring the editor: 120 pages' worth (about 3,000 blocks, 25,000 words) in the stored
// JSON form, the same for the same seed, so runs can be compared.
import type { ScriptDocument, StoredNode } from '../ui/editor/document/storedJson';

export interface ScriptSize {
  blocks: number;
  words: number;
  seed: number;
}

export const pages120: ScriptSize = { blocks: 3000, words: 25000, seed: 1 };

const names = ['JOHN', 'MARIA', 'DETECTIVE HALE', 'OLD MAN', 'SARAH', 'VICTOR'];
const places = ['KITCHEN', 'POLICE STATION', 'ROOFTOP', 'CAR', 'DINER', 'WAREHOUSE', 'HOSPITAL CORRIDOR', 'PARK'];
const times = ['DAY', 'NIGHT', 'DUSK', 'MORNING', 'LATER', 'CONTINUOUS'];
const moods = ['(sighs)', '(quietly)', '(beat)', '(to Maria)', '(laughing)', '(under his breath)'];
const transitions = ['CUT TO:', 'DISSOLVE TO:', 'SMASH CUT TO:', 'MATCH CUT TO:'];
const vocabulary = (
  'the a rain light door window street coffee table phone city night car hand face voice silence room wall glass ' +
  'looks turns walks stops waits listens smiles runs opens closes reaches pulls holds drops watches whispers ' +
  'slowly quietly suddenly again still never always almost just now then here there away back down up ' +
  'old young tired cold empty bright broken quiet heavy small long last first other same ' +
  'you I we they he she it this that what why how when where who know think want need remember ' +
  'tell leave stay find lose keep believe forget take give call meet wait'
).split(' ');

// Mulberry32: small, fast, and the same sequence everywhere.
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

type Kind = 'sceneHeading' | 'action' | 'character' | 'parenthetical' | 'dialogue' | 'transition';

// The screenplay's rhythm: a heading, some action, exchanges of dialogue, now and then a transition.
function blockKinds(count: number, next: () => number): Kind[] {
  const kinds: Kind[] = [];
  while (kinds.length < count) {
    kinds.push('sceneHeading', 'action');
    const exchanges = 3 + Math.floor(next() * 6);
    for (let i = 0; i < exchanges; i++) {
      kinds.push('character');
      if (next() < 0.25) kinds.push('parenthetical');
      kinds.push('dialogue');
      if (next() < 0.3) kinds.push('action');
    }
    if (next() < 0.3) kinds.push('transition');
  }
  return kinds.slice(0, count);
}

const text = (value: string): StoredNode => ({ type: 'text', text: value });

export function generateScript(size: ScriptSize = pages120): ScriptDocument {
  const next = random(size.seed);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)]!;
  const kinds = blockKinds(size.blocks - 1, next);

  // Fixed texts first; what is left of the word budget is shared out over action and dialogue.
  const fixed = new Map<number, string>();
  let used = 0;
  kinds.forEach((kind, i) => {
    const value =
      kind === 'sceneHeading' ? `${pick(['INT.', 'EXT.'])} ${pick(places)} - ${pick(times)}`
      : kind === 'character' ? pick(names)
      : kind === 'parenthetical' ? pick(moods)
      : kind === 'transition' ? pick(transitions)
      : null;
    if (value === null) return;
    fixed.set(i, value);
    used += value.split(' ').length;
  });
  const free = kinds.flatMap((kind, i) => (fixed.has(i) ? [] : [{ i, weight: (kind === 'action' ? 2 : 1) * (0.5 + next()) }]));
  const totalWeight = free.reduce((sum, block) => sum + block.weight, 0);
  let budget = Math.max(size.words - used, free.length);
  let weightLeft = totalWeight;
  const lengths = new Map<number, number>();
  for (const block of free) {
    const words = Math.max(1, Math.round((budget * block.weight) / weightLeft));
    lengths.set(block.i, words);
    budget -= words;
    weightLeft -= block.weight;
  }

  const content: StoredNode[] = kinds.map((kind, i) => {
    const value = fixed.get(i);
    if (value !== undefined) return { type: kind, content: [text(value)] };
    const words = Array.from({ length: lengths.get(i)! }, () => pick(vocabulary));
    // One action in ten names a character by mention, as written scripts do.
    if (kind === 'action' && words.length > 2 && next() < 0.1) {
      const name = pick(names);
      return {
        type: kind,
        content: [
          { type: 'mention', attrs: { id: name, label: name, mentionSuggestionChar: '@' } },
          text(` ${words.slice(1).join(' ')}.`),
        ],
      };
    }
    const sentence = words.join(' ');
    return { type: kind, content: [text(sentence.charAt(0).toUpperCase() + sentence.slice(1) + '.')] };
  });
  content.push({ type: 'paragraph' });
  return { type: 'doc', content };
}

// Blocks and words as the editor's plain text counts them (a mention is one word).
export function scriptSize(doc: ScriptDocument): { blocks: number; words: number } {
  let words = 0;
  for (const block of doc.content ?? []) {
    for (const child of block.content ?? []) {
      if (child.type === 'mention') words += 1;
      else if (child.text) words += child.text.split(/\s+/).filter(Boolean).length;
    }
  }
  return { blocks: doc.content?.length ?? 0, words };
}
