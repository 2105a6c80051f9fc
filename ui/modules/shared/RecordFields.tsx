// The labelled fields of a record's detail pane; each change goes straight to the record.
import { memo } from 'react';
import type { ProjectRecord } from '../../state/types';
import { textOf } from './collection';
import type { LongField, ShortField } from './pictureModule';

export type FieldChange = (field: string, value: string) => void;

interface FieldProps<F> {
  definition: F;
  record: ProjectRecord;
  onChange: FieldChange;
}

// A stored value outside the choices is offered as it stands, so showing it never changes it.
export function offeredChoices(value: string, choices: readonly string[]): readonly string[] {
  return choices.includes(value) ? choices : [value, ...choices];
}

function SelectField({ definition, record, onChange }: FieldProps<Extract<ShortField, { kind: 'select' }>>) {
  const value = textOf(record, definition.field);
  const choices = offeredChoices(value, definition.choices);
  return (
    <select className="dashboard-input detail-select" value={value} onChange={(e) => onChange(definition.field, e.target.value)}>
      {choices.map((choice) => <option key={choice} value={choice}>{choice}</option>)}
    </select>
  );
}

export function ShortLabelledField({ definition, record, onChange }: FieldProps<ShortField>) {
  return (
    <label className="detail-short-field">
      <span>{definition.label}</span>
      {definition.kind === 'select' ? (
        <SelectField definition={definition} record={record} onChange={onChange} />
      ) : (
        <input dir="auto" className="dashboard-input" type="text" value={textOf(record, definition.field)} placeholder={definition.placeholder}
          onChange={(e) => onChange(definition.field, e.target.value)} />
      )}
    </label>
  );
}

// Memoised on its own value, so a keystroke in one long text does not re-render the others.
const LongControl = memo(function LongControl({ definition, value, onChange }: { definition: LongField; value: string; onChange: FieldChange }) {
  if (definition.kind === 'line') {
    return (
      <input dir="auto" className="dashboard-input detail-line" type="text" value={value} placeholder={definition.placeholder}
        onChange={(e) => onChange(definition.field, e.target.value)} />
    );
  }
  return (
    <textarea dir="auto" className="detail-area" style={{ height: definition.height }} value={value} placeholder={definition.placeholder}
      onChange={(e) => onChange(definition.field, e.target.value)} />
  );
});

export function LongLabelledField({ definition, record, onChange }: FieldProps<LongField>) {
  return (
    <label className="detail-long-field">
      <span>{definition.label}</span>
      <LongControl definition={definition} value={textOf(record, definition.field)} onChange={onChange} />
    </label>
  );
}
