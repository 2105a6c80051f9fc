// What the at sign offers: the project's characters, then props, then locations, whose names hold the query.
import { projectStore } from '../../state/appStore';

export type MentionKind = 'Character' | 'Prop' | 'Location';

export interface MentionItem {
  id: string;
  label: string;
  type: MentionKind;
}

export const maxMentionItems = 10;

const sources: readonly [string, MentionKind][] = [
  ['characters', 'Character'],
  ['props', 'Prop'],
  ['locations', 'Location'],
];

// A hand-edited file may hold a name that is missing or not text; it is listed and matched as text.
const asText = (value: unknown) => (value == null ? '' : String(value));

export function mentionItemsIn(data: Readonly<Record<string, unknown>>, query: string): MentionItem[] {
  const wanted = query.toLowerCase();
  const items: MentionItem[] = [];
  for (const [field, type] of sources) {
    const records: unknown[] = Array.isArray(data[field]) ? data[field] : [];
    for (const record of records) {
      const fields = (record ?? {}) as Record<string, unknown>;
      const label = asText(fields.name);
      if (!label.toLowerCase().includes(wanted)) continue;
      items.push({ id: asText(fields.id), label, type });
      if (items.length === maxMentionItems) return items;
    }
  }
  return items;
}

// Read at every query, so records added or renamed meanwhile are offered as they are now.
export function mentionItems(query: string): MentionItem[] {
  return mentionItemsIn(projectStore.getState().projectData, query);
}
