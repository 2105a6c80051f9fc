// What the script says about the cast: who speaks without a record in the Characters list, and each
// character's scenes, cues and words of dialogue, from the host's scene model.
import type { SceneModel } from '../../host/sceneModel';
import type { ProjectRecord } from '../../state/types';

export interface CastFigures {
  scenes: number;
  cues: number;
  words: number;
}

// Cue names are capitals; a record named "Maya" is the cue MAYA.
const cueName = (name: unknown) => (typeof name === 'string' ? name.trim().toUpperCase() : '');

// The cue names, in the order they first speak, that neither a record's id nor its name accounts for.
export function unlistedSpeakers(model: SceneModel, records: readonly unknown[]): string[] {
  const ids = new Set<unknown>();
  const names = new Set<string>();
  for (const record of records) {
    if (!record || typeof record !== 'object') continue;
    ids.add((record as ProjectRecord).id);
    names.add(cueName((record as ProjectRecord).name));
  }
  const missing = new Set<string>();
  for (const scene of model.scenes) {
    for (const entry of scene.cast) {
      if (!entry.name || (entry.id !== undefined && ids.has(entry.id)) || names.has(entry.name)) continue;
      missing.add(entry.name);
    }
  }
  return [...missing];
}

// A character's figures: the cast entries linked to the record, or named as it is now (a record added since
// the model was made has no link yet).
export function castFigures(model: SceneModel, record: ProjectRecord): CastFigures {
  const name = cueName(record.name);
  const figures: CastFigures = { scenes: 0, cues: 0, words: 0 };
  for (const scene of model.scenes) {
    let speaks = false;
    for (const entry of scene.cast) {
      if ((entry.id === undefined || entry.id !== record.id) && (!name || entry.name !== name)) continue;
      speaks = true;
      figures.cues += entry.cues;
      figures.words += entry.words;
    }
    if (speaks) figures.scenes += 1;
  }
  return figures;
}

export function unlistedText(count: number): string {
  return count === 1 ? '1 speaking character is not in the list' : `${count} speaking characters are not in the list`;
}
