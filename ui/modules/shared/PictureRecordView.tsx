// The list-and-detail view of a collection whose records each carry a name, text fields and one picture.
import { memo, useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, isRecord, rowKeysSince, textOf, type KeyedRows } from './collection';
import { appendRecords, attachPicture, deleteRecord, updateRecord } from './collectionStore';
import { DeleteBar, ListDetailLayout, ListRow } from './ListDetailLayout';
import { GrowingTextArea } from './GrowingTextArea';
import { PhotoBox, pictureOf, Thumbnail } from './Pictures';
import type { PictureModule } from './pictureModule';
import { takeOpenedRecord } from './openRecord';
import { RecordSceneCount, RecordScenes } from './RecordScenes';
import { newRecordId } from './recordId';
import { LongLabelledField, ShortLabelledField, type FieldChange } from './RecordFields';
import './PictureRecordView.css';

// Selection is boxed so that a record whose stored id is null can still be selected.
type Selection = { id: unknown } | null;

interface RowProps {
  module: PictureModule;
  record: ProjectRecord;
  selected: boolean;
  onSelect(id: unknown): void;
}

// Rows of records that did not change are skipped on every keystroke.
const RecordRow = memo(function RecordRow({ module, record, selected, onSelect }: RowProps) {
  const name = textOf(record, 'name');
  return (
    <ListRow selected={selected} title={name} subtitle={module.subLine(record)} onClick={() => onSelect(record.id)}
      trailing={<RecordSceneCount kind={module.key} id={record.id} />}
      leading={<Thumbnail src={pictureOf(record.photoDataUrl)} alt={name} shape={module.thumbnail} icon={module.icon} />} />
  );
});

// Rows go in memoised groups of this many, so a keystroke re-renders, and lays out again, one group, not the whole list.
const groupSize = 32;

interface GroupProps {
  module: PictureModule;
  collection: readonly unknown[];
  keys: readonly string[];
  start: number;
  selectedIndex: number;
  onSelect(id: unknown): void;
}

function sameGroup(before: GroupProps, after: GroupProps): boolean {
  const { start } = before;
  const end = start + groupSize;
  if (before.module !== after.module || before.onSelect !== after.onSelect || start !== after.start) return false;
  const sameKeys = before.keys === after.keys;
  const holds = (index: number) => index >= start && index < end;
  if (before.selectedIndex !== after.selectedIndex && (holds(before.selectedIndex) || holds(after.selectedIndex))) return false;
  for (let i = start; i < end; i++) {
    if (before.collection[i] !== after.collection[i] || (!sameKeys && before.keys[i] !== after.keys[i])) return false;
  }
  return true;
}

const RowGroup = memo(function RowGroup({ module, collection, keys, start, selectedIndex, onSelect }: GroupProps) {
  const rows: ReactNode[] = [];
  for (let i = start; i < Math.min(start + groupSize, collection.length); i++) {
    const record = collection[i];
    if (isRecord(record)) {
      rows.push(<RecordRow key={keys[i]} module={module} record={record} selected={i === selectedIndex} onSelect={onSelect} />);
    }
  }
  return <div className="list-row-group">{rows}</div>;
}, sameGroup);

interface DetailProps {
  module: PictureModule;
  record: ProjectRecord;
  onChange: FieldChange;
  onPick(): void;
  onDelete(): void;
}

function RecordDetail({ module, record, onChange, onPick, onDelete }: DetailProps) {
  const name = textOf(record, 'name');
  const [first, second] = module.shortFields;
  return (
    <>
      <div className="detail-top">
        <PhotoBox src={pictureOf(record.photoDataUrl)} alt={name} width={module.photo.width} height={module.photo.height}
          icon={module.icon} caption={module.photo.caption} onPick={onPick} />
        <div className="detail-top-fields">
          <GrowingTextArea className="detail-name" singleLine value={name} placeholder={module.namePlaceholder}
            onChange={(value) => onChange('name', value)} />
          <div className="detail-short-grid">
            <ShortLabelledField definition={first} record={record} onChange={onChange} />
            <ShortLabelledField definition={second} record={record} onChange={onChange} />
          </div>
        </div>
      </div>
      <div className="detail-long-fields">
        {module.longFields.map((definition) => <LongLabelledField key={definition.field} definition={definition} record={record} onChange={onChange} />)}
      </div>
      {module.DetailFooter && <module.DetailFooter record={record} />}
      <RecordScenes kind={module.key} id={record.id} />
      <DeleteBar label={module.deleteLabel} onDelete={onDelete} />
    </>
  );
}

export function PictureRecordView({ module }: { module: PictureModule }) {
  const { key } = module;
  const selectCollection = useMemo(() => (s: ProjectState) => collectionOf(s.projectData, key), [key]);
  const collection = useProjectStore(selectCollection);
  const [selection, setSelection] = useState<Selection>(() => takeOpenedRecord(key));

  const select = useCallback((id: unknown) => setSelection({ id }), []);
  const add = () => {
    const id = newRecordId(collectionOf(projectStore.getState().projectData, key));
    appendRecords(projectStore, key, [module.newRecord(id)]);
    setSelection({ id });
  };
  const change = useCallback<FieldChange>(
    (field, value) => {
      if (selection) updateRecord(projectStore, key, selection.id, { [field]: value });
    },
    [key, selection],
  );
  const pick = useCallback(() => {
    if (selection) void attachPicture(projectStore, key, selection.id);
  }, [key, selection]);
  const remove = () => {
    if (!selection || !window.confirm(module.deleteQuestion)) return;
    deleteRecord(projectStore, key, selection.id);
    setSelection(null);
  };

  const selectedIndex = selection ? collection.findIndex((r) => isRecord(r) && r.id === selection.id) : -1;
  const selected = collection[selectedIndex];
  const keyed = useRef<KeyedRows | null>(null);
  keyed.current = rowKeysSince(keyed.current, collection);
  const { keys } = keyed.current;
  const rows: ReactNode[] = [];
  for (let start = 0; start < collection.length; start += groupSize) {
    rows.push(<RowGroup key={start} module={module} collection={collection} keys={keys} start={start}
      selectedIndex={selectedIndex} onSelect={select} />);
  }

  return (
    <ListDetailLayout heading={module.heading} onAdd={add} isEmpty={!collection.some(isRecord)} emptyText={module.emptyText}
      list={rows} noSelectionText={module.noSelectionText} notice={module.ListNotice && <module.ListNotice />}
      detail={selected === undefined ? null : (
        <RecordDetail module={module} record={selected} onChange={change} onPick={pick} onDelete={remove} />
      )} />
  );
}
