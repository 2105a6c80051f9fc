// The cast: one record per character with role, age, description, notes and a picture.
import { User } from 'lucide-react';
import { textOf } from '../shared/collection';
import { PictureRecordView } from '../shared/PictureRecordView';
import type { PictureModule } from '../shared/pictureModule';
import { CharacterFigures, UnlistedSpeakers } from './ScriptCast';

const newCharacter = (id: string) => ({ id, name: 'New Character', role: '', age: '', description: '', notes: '', photoDataUrl: null });

export const charactersModule: PictureModule = {
  key: 'characters',
  heading: 'Characters',
  icon: User,
  thumbnail: 'circle',
  emptyText: 'No characters yet. Click + to add one.',
  noSelectionText: 'Select a character or add a new one.',
  photo: { width: 160, height: 160, caption: 'Upload Photo' },
  namePlaceholder: 'Character Name',
  shortFields: [
    { kind: 'text', field: 'role', label: 'ROLE / ARCHETYPE', placeholder: 'e.g. Protagonist, Mentor' },
    { kind: 'text', field: 'age', label: 'AGE / DEMOGRAPHIC', placeholder: 'e.g. 30s, Early 20s' },
  ],
  longFields: [
    { kind: 'area', field: 'description', label: 'Physical Description & Traits', height: 120,
      placeholder: 'Describe appearance, personality, quirks...' },
    { kind: 'area', field: 'notes', label: 'Story Arc & Notes', height: 200,
      placeholder: 'Background story, relationships, motivations, arcs...' },
  ],
  deleteLabel: 'Delete Character',
  deleteQuestion: 'Delete this character?',
  newRecord: newCharacter,
  subLine: (record) => textOf(record, 'role') || 'No role set',
  ListNotice: () => <UnlistedSpeakers newRecord={newCharacter} />,
  DetailFooter: CharacterFigures,
};

export function CharactersView() {
  return <PictureRecordView module={charactersModule} />;
}
