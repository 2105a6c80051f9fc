// What a budget line pays for: scenes by number, characters, props and locations by id, shown as chips.
import { X } from 'lucide-react';
import { linksOf, sameLink, type BudgetLink } from '../../breakdown/budgetLinks';
import { useSceneModel } from '../../breakdown/sceneModelSource';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, isRecord, textOf } from '../shared/collection';
import { updateRecord } from '../shared/collectionStore';
import './BudgetLinks.css';

const recordGroups = [
  { kind: 'character', key: 'characters', label: 'Characters' },
  { kind: 'prop', key: 'props', label: 'Props' },
  { kind: 'location', key: 'locations', label: 'Locations' },
] as const;

const selectCharacters = (s: ProjectState) => collectionOf(s.projectData, 'characters');
const selectProps = (s: ProjectState) => collectionOf(s.projectData, 'props');
const selectLocations = (s: ProjectState) => collectionOf(s.projectData, 'locations');

const encode = (link: BudgetLink) => (link.kind === 'scene' ? `scene:${link.number}` : `${link.kind}:${link.id}`);
function decode(value: string): BudgetLink | null {
  const at = value.indexOf(':');
  if (at < 0) return null;
  const kind = value.slice(0, at);
  const rest = value.slice(at + 1);
  if (kind === 'scene') return { kind, number: rest };
  return kind === 'character' || kind === 'prop' || kind === 'location' ? { kind, id: rest } : null;
}

function nameIn(records: readonly unknown[], id: string): string | undefined {
  const record = records.find((entry) => isRecord(entry) && entry.id === id);
  return record === undefined ? undefined : textOf(record, 'name') || 'Unnamed';
}

export function BudgetLinks({ record }: { record: ProjectRecord }) {
  const model = useSceneModel();
  const records = {
    characters: useProjectStore(selectCharacters),
    props: useProjectStore(selectProps),
    locations: useProjectStore(selectLocations),
  };
  const links = linksOf(record);
  const write = (next: BudgetLink[]) => updateRecord(projectStore, 'budget', record.id, { links: next });
  const label = (link: BudgetLink) => {
    if (link.kind === 'scene') return `Sc. ${link.number}`;
    const group = recordGroups.find((entry) => entry.kind === link.kind)!;
    return nameIn(records[group.key], link.id) ?? 'Deleted';
  };
  const linked = (link: BudgetLink) => links.some((other) => sameLink(other, link));
  const scenes = (model?.scenes ?? []).filter((scene) => !linked({ kind: 'scene', number: scene.number }));
  const seenNumbers = new Set<string>();
  return (
    <div className="budget-links">
      <span className="budget-links-label">Pays for</span>
      {links.map((link) => (
        <span key={encode(link)} className="budget-link-chip" data-link={encode(link)}>
          {label(link)}
          <button aria-label={`Unlink ${label(link)}`} onClick={() => write(links.filter((other) => !sameLink(other, link)))}>
            <X size={12} />
          </button>
        </span>
      ))}
      <select className="budget-links-add" aria-label="Link to a scene or record" value=""
        onChange={(e) => {
          const link = decode(e.target.value);
          if (link && !linked(link)) write([...links, link]);
        }}>
        <option value="">+ Link…</option>
        {scenes.length > 0 && (
          <optgroup label="Scenes">
            {scenes.filter((scene) => !seenNumbers.has(scene.number) && seenNumbers.add(scene.number)).map((scene) => (
              <option key={scene.block} value={`scene:${scene.number}`}>{`${scene.number}. ${scene.heading}`}</option>
            ))}
          </optgroup>
        )}
        {recordGroups.map(({ kind, key, label: groupLabel }) => {
          const offered = records[key].filter((entry) => isRecord(entry) && typeof entry.id === 'string' && !linked({ kind, id: entry.id }));
          return offered.length === 0 ? null : (
            <optgroup key={kind} label={groupLabel}>
              {offered.map((entry) => <option key={String(entry.id)} value={`${kind}:${String(entry.id)}`}>{textOf(entry, 'name') || 'Unnamed'}</option>)}
            </optgroup>
          );
        })}
      </select>
    </div>
  );
}
