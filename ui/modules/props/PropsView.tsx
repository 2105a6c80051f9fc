// Physical items the production must provide: props, costumes, vehicles, weapons, effects.
import { Package } from 'lucide-react';
import { textOf } from '../shared/collection';
import { PictureRecordView } from '../shared/PictureRecordView';
import type { PictureModule } from '../shared/pictureModule';

export const propsModule: PictureModule = {
  key: 'props',
  heading: 'Props & Costumes',
  icon: Package,
  thumbnail: 'square',
  emptyText: 'No items yet. Click + to add one.',
  noSelectionText: 'Select an item or add a new one.',
  photo: { width: 160, height: 160, caption: 'Upload Photo' },
  namePlaceholder: 'Item Name',
  shortFields: [
    { kind: 'select', field: 'category', label: 'CATEGORY', choices: ['Prop', 'Costume', 'Vehicle', 'Weapon', 'Special FX'] },
    { kind: 'text', field: 'owner', label: 'OWNER / CHARACTER', placeholder: 'e.g. John, Main Cast' },
  ],
  longFields: [
    { kind: 'area', field: 'description', label: 'Visual Description', height: 120, placeholder: 'Appearance, condition, brand...' },
    { kind: 'area', field: 'notes', label: 'Procurement Notes', height: 120, placeholder: 'Buy vs Rent, Cost, Source...' },
  ],
  deleteLabel: 'Delete Item',
  deleteQuestion: 'Delete this item?',
  newRecord: (id) => ({ id, name: 'New Prop', category: 'Prop', owner: '', description: '', notes: '', photoDataUrl: null }),
  subLine: (record) => {
    const owner = textOf(record, 'owner');
    return owner ? `${textOf(record, 'category')} (${owner})` : textOf(record, 'category');
  },
};

export function PropsView() {
  return <PictureRecordView module={propsModule} />;
}
