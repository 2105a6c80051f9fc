// Places where scenes are set or shot, each with its setting, time of day, address and a picture.
import { MapPin } from 'lucide-react';
import { textOf } from '../shared/collection';
import { PictureRecordView } from '../shared/PictureRecordView';
import type { PictureModule } from '../shared/pictureModule';

export const locationsModule: PictureModule = {
  key: 'locations',
  heading: 'Locations',
  icon: MapPin,
  thumbnail: 'square',
  emptyText: 'No locations yet. Click + to add one.',
  noSelectionText: 'Select a location or add a new one.',
  photo: { width: 240, height: 160, caption: 'Upload Location Photo' },
  namePlaceholder: 'Location Name',
  shortFields: [
    { kind: 'select', field: 'type', label: 'INT / EXT', choices: ['INT.', 'EXT.', 'INT./EXT.'] },
    { kind: 'text', field: 'timeOfDay', label: 'TIME OF DAY', placeholder: 'e.g. DAY, NIGHT' },
  ],
  longFields: [
    { kind: 'line', field: 'address', label: 'Address / Real Location', placeholder: '123 Main St...' },
    { kind: 'area', field: 'description', label: 'Visual Description', height: 120, placeholder: 'Atmosphere, colors, lighting...' },
    { kind: 'area', field: 'notes', label: 'Shooting Notes', height: 120, placeholder: 'Logistics, permits needed, sound issues...' },
  ],
  deleteLabel: 'Delete Location',
  deleteQuestion: 'Delete this location?',
  newRecord: (id) => ({
    id, name: 'New Location', type: 'INT.', timeOfDay: 'DAY', description: '', address: '', notes: '', photoDataUrl: null,
  }),
  // Reads like a scene heading: INT. New Location - DAY
  subLine: (record) => `${textOf(record, 'type')} ${textOf(record, 'name')} - ${textOf(record, 'timeOfDay')}`,
};

export function LocationsView() {
  return <PictureRecordView module={locationsModule} />;
}
