// Mood-board images and the adding of a whole choice of pictures at once.
import type { ProjectStore } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf } from '../shared/collection';
import { appendRecords, whenSameProject } from '../shared/collectionStore';
import { pickImagesOrReport } from '../shared/pickImages';
import { newRecordId } from '../shared/recordId';

// Always in plain decimal digits, also for the rare fraction that String() would write with an exponent.
function fractionText(fraction: number): string {
  const text = String(fraction);
  return text.includes('e') ? fraction.toFixed(20) : text;
}

// Pictures of one choice share a millisecond; the random fraction tells their ids apart.
export function moodImageId(existing: readonly unknown[], random: () => number = Math.random): string {
  return newRecordId(existing) + fractionText(random());
}

export function newMoodImage(id: string, url: string): ProjectRecord {
  return { id, url, caption: 'Inspiration' };
}

// One write for the whole choice, onto the board as it is when the reads complete; a failed read adds nothing.
export function addMoodImages(store: ProjectStore, pick: () => Promise<string[]> = () => pickImagesOrReport(true)): Promise<void> {
  return whenSameProject(store, pick, (urls) => {
    const existing = collectionOf(store.getState().projectData, 'moodboard');
    appendRecords(store, 'moodboard', urls.map((url) => newMoodImage(moodImageId(existing), url)));
  });
}
