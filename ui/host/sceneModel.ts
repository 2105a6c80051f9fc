// The breakdown of the script into scenes, as the host's `scene_model` command answers it.

/** The heading's place: what the heading's prefix says ("I/E" and "EXT./INT." read as "INT/EXT"). */
export type ScenePlace = 'INT' | 'EXT' | 'INT/EXT' | '';

/** A character who speaks in a scene. */
export type SceneCast = {
  /** The cue's name in capitals, extensions such as (V.O.) and (CONT'D) stripped. */
  name: string;
  /** The Characters record whose name matches, case-insensitively. */
  id?: string;
  /** Cues of this character in the scene. */
  cues: number;
  /** Words of dialogue under those cues (parentheticals do not count). */
  words: number;
};

export type Scene = {
  /** Index of the heading in the flattened element list, numbered as `layout_pages` numbers blocks. */
  block: number;
  /** The heading's own scene number, else its count from 1. */
  number: string;
  /** The heading's text. */
  heading: string;
  place: ScenePlace;
  location: string;
  /** Time of day ("DAY", "NIGHT", "CONTINUOUS"...); "" when the heading has none. */
  time: string;
  /** The Locations record whose name matches `location`, case-insensitively. */
  locationId?: string;
  /** 1-based page the heading is on, in the page layout in use. */
  page: number;
  /** Length in eighths of a page, at least 1. */
  eighths: number;
  /** The first synopsis paragraph in the scene. */
  synopsis?: string;
  cast: SceneCast[];
  /** Ids of the records mentioned in the scene (mentions of deleted records are left out). */
  characters: string[];
  props: string[];
  locations: string[];
};

export type SceneModel = {
  /** Page count in the page layout in use. */
  pages: number;
  scenes: Scene[];
};

/** Eighths as productions write them: 11 -> "1 3/8", 8 -> "1", 3 -> "3/8". */
export function formatEighths(eighths: number): string {
  const whole = Math.floor(eighths / 8);
  const rest = eighths % 8;
  if (rest === 0) return String(whole);
  return whole > 0 ? `${whole} ${rest}/8` : `${rest}/8`;
}
