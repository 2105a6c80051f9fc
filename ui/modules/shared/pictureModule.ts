// What a list-and-detail module with one picture per record (characters, locations, props) declares.
import type { LucideIcon } from 'lucide-react';
import type { ComponentType } from 'react';
import type { ProjectRecord } from '../../state/types';
import type { CollectionKey } from './collection';

export type ShortField =
  | { kind: 'text'; field: string; label: string; placeholder: string }
  | { kind: 'select'; field: string; label: string; choices: readonly string[] };

export type LongField =
  | { kind: 'area'; field: string; label: string; placeholder: string; height: number }
  | { kind: 'line'; field: string; label: string; placeholder: string };

export interface PictureModule {
  key: CollectionKey;
  heading: string;
  icon: LucideIcon;
  thumbnail: 'circle' | 'square';
  emptyText: string;
  noSelectionText: string;
  photo: { width: number; height: number; caption: string };
  namePlaceholder: string;
  shortFields: readonly [ShortField, ShortField];
  longFields: readonly LongField[];
  deleteLabel: string;
  deleteQuestion: string;
  newRecord(id: string): ProjectRecord;
  subLine(record: ProjectRecord): string;
  // Shown above the list's rows, and under a record's fields in its detail.
  ListNotice?: ComponentType;
  DetailFooter?: ComponentType<{ record: ProjectRecord }>;
}
