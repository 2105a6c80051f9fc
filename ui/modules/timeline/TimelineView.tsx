// The shooting schedule: event cards in the order the user arranges.
import { Clock, GripVertical, Trash2 } from 'lucide-react';
import { memo } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, isRecord, rowKeys, textOf } from '../shared/collection';
import { appendRecords, changeCollection, deleteRecord, updateRecord } from '../shared/collectionStore';
import { CollectionPage } from '../shared/CollectionPage';
import { newRecordId } from '../shared/recordId';
import { moveEvent, newTimelineEvent } from './timeline';
import './TimelineView.css';

const selectTimeline = (s: ProjectState) => collectionOf(s.projectData, 'timeline');

function addEvent() {
  const id = newRecordId(collectionOf(projectStore.getState().projectData, 'timeline'));
  appendRecords(projectStore, 'timeline', [newTimelineEvent(id)]);
}

function changeEvent(id: unknown, field: string, value: string) {
  updateRecord(projectStore, 'timeline', id, { [field]: value });
}

function move(position: number, step: -1 | 1) {
  changeCollection(projectStore, 'timeline', (events) => moveEvent(events, position, step));
}

interface CardProps {
  record: ProjectRecord;
  position: number;
  isFirst: boolean;
  isLast: boolean;
}

const EventCard = memo(function EventCard({ record, position, isFirst, isLast }: CardProps) {
  const { id } = record;
  return (
    <div className="timeline-card">
      <div className="timeline-order">
        {/* Faint at the ends but still clickable: a move past the end does nothing. */}
        <button className={`timeline-arrow${isFirst ? ' faint' : ''}`} aria-label="Move earlier" onClick={() => move(position, -1)}>▲</button>
        <GripVertical size={20} className="timeline-grip" aria-hidden />
        <button className={`timeline-arrow${isLast ? ' faint' : ''}`} aria-label="Move later" onClick={() => move(position, 1)}>▼</button>
      </div>
      <div className="timeline-time">
        <input dir="auto" type="text" aria-label="Time" placeholder="08:00 AM" value={textOf(record, 'time')}
          onChange={(e) => changeEvent(id, 'time', e.target.value)} />
      </div>
      <div className="timeline-details">
        <div className="timeline-details-row">
          <input dir="auto" className="timeline-title" type="text" aria-label="Title" placeholder="Scene Name or Event"
            value={textOf(record, 'title')} onChange={(e) => changeEvent(id, 'title', e.target.value)} />
          <input dir="auto" className="timeline-location" type="text" aria-label="Location" placeholder="Location"
            value={textOf(record, 'location')} onChange={(e) => changeEvent(id, 'location', e.target.value)} />
        </div>
        <input dir="auto" className="timeline-notes" type="text" aria-label="Notes" placeholder="Notes (e.g. Cast needed, Props)..."
          value={textOf(record, 'notes')} onChange={(e) => changeEvent(id, 'notes', e.target.value)} />
      </div>
      <button className="timeline-delete" aria-label="Delete event" onClick={() => deleteRecord(projectStore, 'timeline', id)}>
        <Trash2 size={20} />
      </button>
    </div>
  );
});

export function TimelineView() {
  const events = useProjectStore(selectTimeline);
  const keys = rowKeys(events);
  return (
    <CollectionPage heading="Shooting Timeline" subtitle="Schedule your shooting days and arrange scenes."
      buttonLabel="Add Event" onPrimary={addEvent} maxWidth={900} icon={Clock}
      isEmpty={!events.some(isRecord)} emptyHeading="No events scheduled"
      emptyText="Add a shoot day, meal break, or scene slot to your timeline.">
      <div className="timeline-list">
        {events.map((record, position) =>
          isRecord(record) ? (
            <EventCard key={keys[position]} record={record} position={position}
              isFirst={position === 0} isLast={position === events.length - 1} />
          ) : null,
        )}
      </div>
    </CollectionPage>
  );
}
