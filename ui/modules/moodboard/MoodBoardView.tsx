// Visual inspiration for the film: a grid of captioned pictures.
import { Image, Trash2 } from 'lucide-react';
import { memo } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, isRecord, rowKeys, textOf } from '../shared/collection';
import { deleteRecord, updateRecord } from '../shared/collectionStore';
import { CollectionPage } from '../shared/CollectionPage';
import { pictureOf } from '../shared/Pictures';
import { addMoodImages } from './moodboard';
import './MoodBoardView.css';

const selectMoodboard = (s: ProjectState) => collectionOf(s.projectData, 'moodboard');

function deleteImage(id: unknown) {
  if (window.confirm('Delete this image?')) deleteRecord(projectStore, 'moodboard', id);
}

// Memoised, so typing a caption never touches the other cards' large images.
const MoodCard = memo(function MoodCard({ record }: { record: ProjectRecord }) {
  const src = pictureOf(record.url);
  return (
    <div className="mood-card">
      <div className="mood-picture">
        {src && <img src={src} alt="Mood" draggable={false} decoding="async" />}
        <button className="mood-delete" aria-label="Delete image" onClick={() => deleteImage(record.id)}>
          <Trash2 size={16} />
        </button>
      </div>
      <div className="mood-caption">
        <input dir="auto" type="text" aria-label="Caption" placeholder="Add a caption..." value={textOf(record, 'caption')}
          onChange={(e) => updateRecord(projectStore, 'moodboard', record.id, { caption: e.target.value })} />
      </div>
    </div>
  );
});

export function MoodBoardView() {
  const images = useProjectStore(selectMoodboard);
  const keys = rowKeys(images);
  return (
    <CollectionPage heading="Mood Board" subtitle="Gather visual inspiration for your film." buttonLabel="Add Images"
      onPrimary={() => void addMoodImages(projectStore)} maxWidth={1200} icon={Image}
      isEmpty={!images.some(isRecord)} emptyHeight={400} emptyHeading="Your mood board is empty"
      emptyText="Upload concept art, color palettes, or reference photos to build your vision.">
      <div className="mood-grid">
        {images.map((record, index) => (isRecord(record) ? <MoodCard key={keys[index]} record={record} /> : null))}
      </div>
    </CollectionPage>
  );
}
