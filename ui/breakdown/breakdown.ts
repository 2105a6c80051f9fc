// What the breakdown view and the record pages make of the host's scene model: day or night, the rows'
// order, the filters, and the scenes a record appears in.
import type { Scene, SceneModel } from '../host/sceneModel';

const nightWords = new Set(['NIGHT', 'EVENING', 'DUSK', 'SUNSET', 'MIDNIGHT', 'TWILIGHT', 'NIGHTTIME']);
const dayWords = new Set(['DAY', 'MORNING', 'AFTERNOON', 'DAWN', 'NOON', 'SUNRISE', 'MIDDAY', 'DAYTIME']);

/**
 * "N" when a word of the heading's time of day is a night word, else "D" for a day word ("LATE AFTERNOON",
 * "DAY 2"), else the time as written ("CONTINUOUS", "LATER"). Night first, as the reports read it.
 */
export function dayNight(time: string): string {
  const words = time.toUpperCase().split(/[^\p{L}]+/u);
  if (words.some((word) => nightWords.has(word))) return 'N';
  if (words.some((word) => dayWords.has(word))) return 'D';
  return time.trim();
}

export type RecordKind = 'characters' | 'props' | 'locations';

/** Whether the record appears in the scene: a character speaks or is mentioned; a location is mentioned or is the heading's. */
export function appearsIn(scene: Scene, kind: RecordKind, id: string): boolean {
  if (kind === 'characters') return scene.characters.includes(id) || scene.cast.some((member) => member.id === id);
  if (kind === 'locations') return scene.locationId === id || scene.locations.includes(id);
  return scene.props.includes(id);
}

export function scenesOf(model: SceneModel | null, kind: RecordKind, id: string): Scene[] {
  return model ? model.scenes.filter((scene) => appearsIn(scene, kind, id)) : [];
}

export type Filter = Record<RecordKind, readonly string[]>;
export const noFilter: Filter = { characters: [], props: [], locations: [] };

/** The scenes in which every chosen record appears. */
export function filterScenes(scenes: readonly Scene[], filter: Filter): Scene[] {
  const kinds: RecordKind[] = ['characters', 'props', 'locations'];
  return scenes.filter((scene) => kinds.every((kind) => filter[kind].every((id) => appearsIn(scene, kind, id))));
}

/** A scene's cast (speaking, then mentioned only), its props and its locations as record ids or cue names. */
export function castIds(scene: Scene): { id?: string; name: string }[] {
  const cast: { id?: string; name: string }[] = scene.cast.map((member) => ({ id: member.id, name: member.name }));
  for (const id of scene.characters) if (!cast.some((member) => member.id === id)) cast.push({ id, name: '' });
  return cast;
}

export function sceneLocationIds(scene: Scene): string[] {
  const ids = scene.locationId ? [scene.locationId] : [];
  for (const id of scene.locations) if (!ids.includes(id)) ids.push(id);
  return ids;
}

export type SortColumn = 'number' | 'heading' | 'place' | 'dayNight' | 'eighths' | 'cast' | 'props' | 'locations' | 'cost';
export type SortOrder = { column: SortColumn; descending: boolean };

// Scene numbers sort as numbers, then by their letters: 2 < 10 < 10A < 10B < A11.
function compareNumbers(a: string, b: string): number {
  return a.localeCompare(b, undefined, { numeric: true, sensitivity: 'base' });
}

export type Row = { scene: Scene; cast: string; props: string; locations: string; cost: number | null };

/** The rows in the chosen order; equal keys keep the script's order. */
export function sortRows(rows: readonly Row[], order: SortOrder): Row[] {
  const key = (row: Row): string | number => {
    switch (order.column) {
      case 'number': return row.scene.number;
      case 'heading': return row.scene.heading;
      case 'place': return row.scene.place;
      case 'dayNight': return dayNight(row.scene.time);
      case 'eighths': return row.scene.eighths;
      case 'cast': return row.cast;
      case 'props': return row.props;
      case 'locations': return row.locations;
      case 'cost': return row.cost ?? -1;
    }
  };
  const indexed = rows.map((row, index) => ({ row, index, key: key(row) }));
  indexed.sort((a, b) => {
    let by: number;
    if (typeof a.key === 'number' && typeof b.key === 'number') by = a.key - b.key;
    else if (order.column === 'number') by = compareNumbers(String(a.key), String(b.key));
    else {
      // Empty cells go last whichever way the column runs.
      if (a.key === '' || b.key === '') by = a.key === b.key ? 0 : a.key === '' ? 1 : -1;
      else by = String(a.key).localeCompare(String(b.key), undefined, { sensitivity: 'base', numeric: true });
      if ((a.key === '') !== (b.key === '')) return by;
    }
    if (order.descending) by = -by;
    return by !== 0 ? by : a.index - b.index;
  });
  return indexed.map((entry) => entry.row);
}
