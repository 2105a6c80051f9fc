// The breakdown: every scene of the script with its place, time, length, cast, props and locations, sorted and
// filtered at will; a row opens its scene in the script, a matched location its record.
import { ChevronDown, ChevronUp, ClipboardList, X } from 'lucide-react';
import { useMemo, useState, type MouseEvent } from 'react';
import { revealBlock } from '../editor/revealBlock';
import { formatEighths, type Scene } from '../host/sceneModel';
import { formatMoney, currencySymbol } from '../modules/budget/budget';
import { collectionOf, isRecord, textOf } from '../modules/shared/collection';
import { openRecord } from '../modules/shared/openRecord';
import { useProjectStore } from '../state/appStore';
import type { ProjectState } from '../state/store';
import { castIds, dayNight, filterScenes, noFilter, sceneLocationIds, sortRows, type Filter, type RecordKind, type Row, type SortColumn, type SortOrder } from './breakdown';
import { sceneCosts } from './budgetLinks';
import { ReportsMenu } from './ReportsPanel';
import { useSceneModel } from './sceneModelSource';
import './BreakdownView.css';

const selectCharacters = (s: ProjectState) => collectionOf(s.projectData, 'characters');
const selectProps = (s: ProjectState) => collectionOf(s.projectData, 'props');
const selectLocations = (s: ProjectState) => collectionOf(s.projectData, 'locations');
const selectBudget = (s: ProjectState) => collectionOf(s.projectData, 'budget');
const selectSymbol = (s: ProjectState) => currencySymbol(s.globalSettings);
const selectHasDays = (s: ProjectState) => collectionOf(s.projectData, 'timeline').some(isRecord);

type Names = Map<string, string>;
function namesOf(records: readonly unknown[]): Names {
  const names: Names = new Map();
  for (const record of records) if (isRecord(record) && typeof record.id === 'string') names.set(record.id, textOf(record, 'name') || 'Unnamed');
  return names;
}

const columns: { id: SortColumn; label: string }[] = [
  { id: 'number', label: '#' },
  { id: 'heading', label: 'Heading' },
  { id: 'place', label: 'I/E' },
  { id: 'dayNight', label: 'D/N' },
  { id: 'eighths', label: 'Pages' },
  { id: 'cast', label: 'Cast' },
  { id: 'props', label: 'Props' },
  { id: 'locations', label: 'Locations' },
  { id: 'cost', label: 'Est. cost' },
];

const filterKinds: { kind: RecordKind; label: string }[] = [
  { kind: 'characters', label: 'Character' },
  { kind: 'props', label: 'Prop' },
  { kind: 'locations', label: 'Location' },
];

// The heading with its location and time as a link to the Locations record they match.
function HeadingCell({ scene, locationName }: { scene: Scene; locationName: string | undefined }) {
  const text = scene.heading || 'Untitled scene';
  const at = scene.location ? text.toUpperCase().indexOf(scene.location.toUpperCase()) : -1;
  if (!scene.locationId || locationName === undefined || at < 0) return <span className="breakdown-heading">{text}</span>;
  const open = (event: MouseEvent) => {
    event.stopPropagation();
    openRecord('locations', scene.locationId!);
  };
  return (
    <span className="breakdown-heading">
      {text.slice(0, at)}
      <button className="breakdown-link" title={`Open the location “${locationName}”`} onClick={open}>{text.slice(at)}</button>
    </span>
  );
}

function FilterPicker({ kind, label, names, chosen, onChange }: {
  kind: RecordKind; label: string; names: Names; chosen: readonly string[]; onChange(next: string[]): void;
}) {
  const offered = [...names].filter(([id]) => !chosen.includes(id)).sort((a, b) => a[1].localeCompare(b[1]));
  return (
    <div className="breakdown-filter">
      <select aria-label={`Filter by ${label.toLowerCase()}`} data-filter={kind} value="" disabled={offered.length === 0}
        onChange={(e) => e.target.value && onChange([...chosen, e.target.value])}>
        <option value="">{label}…</option>
        {offered.map(([id, name]) => <option key={id} value={id}>{name}</option>)}
      </select>
      {chosen.map((id) => (
        <span key={id} className="breakdown-chip" data-kind={kind}>
          {names.get(id) ?? 'Deleted'}
          <button aria-label={`Remove ${names.get(id) ?? 'filter'}`} onClick={() => onChange(chosen.filter((other) => other !== id))}>
            <X size={12} />
          </button>
        </span>
      ))}
    </div>
  );
}

export function BreakdownView() {
  const model = useSceneModel();
  const characters = useProjectStore(selectCharacters);
  const props = useProjectStore(selectProps);
  const locations = useProjectStore(selectLocations);
  const budget = useProjectStore(selectBudget);
  const symbol = useProjectStore(selectSymbol);
  const hasDays = useProjectStore(selectHasDays);
  const [filter, setFilter] = useState<Filter>(noFilter);
  const [order, setOrder] = useState<SortOrder>({ column: 'number', descending: false });

  const names = useMemo(
    () => ({ characters: namesOf(characters), props: namesOf(props), locations: namesOf(locations) }),
    [characters, props, locations],
  );
  const costs = useMemo(() => sceneCosts(model, budget), [model, budget]);
  const rows = useMemo(() => {
    if (!model) return [];
    const list = (ids: readonly string[], of: Names) => ids.map((id) => of.get(id)).filter((name) => name !== undefined).join(', ');
    const built: Row[] = filterScenes(model.scenes, filter).map((scene) => ({
      scene,
      cast: castIds(scene).map((member) => (member.id ? names.characters.get(member.id) : undefined) ?? member.name).filter(Boolean).join(', '),
      props: list(scene.props, names.props),
      locations: list(sceneLocationIds(scene), names.locations),
      cost: costs.get(scene.block) ?? null,
    }));
    return sortRows(built, order);
  }, [model, filter, order, names, costs]);

  const showCost = costs.size > 0;
  const filtered = filter.characters.length + filter.props.length + filter.locations.length > 0;
  const sortBy = (column: SortColumn) =>
    setOrder((current) => ({ column, descending: current.column === column ? !current.descending : false }));
  const totalEighths = rows.reduce((sum, row) => sum + row.scene.eighths, 0);

  return (
    <div className="collection-page breakdown-view">
      <div className="collection-page-column">
        <header className="collection-page-header">
          <div>
            <h1>Breakdown</h1>
            <p>
              {model
                ? `${model.scenes.length} scene${model.scenes.length === 1 ? '' : 's'} · ${model.pages} page${model.pages === 1 ? '' : 's'}`
                : 'Reading the script…'}
            </p>
          </div>
          <ReportsMenu hasDays={hasDays} />
        </header>
        <div className="breakdown-filters">
          {filterKinds.map(({ kind, label }) => (
            <FilterPicker key={kind} kind={kind} label={label} names={names[kind]} chosen={filter[kind]}
              onChange={(next) => setFilter((current) => ({ ...current, [kind]: next }))} />
          ))}
          {filtered && <button className="breakdown-clear" onClick={() => setFilter(noFilter)}>Clear filters</button>}
        </div>
        {model && model.scenes.length === 0 ? (
          <div className="collection-page-empty" style={{ height: 300 }}>
            <ClipboardList size={48} />
            <div className="collection-page-empty-heading">No scenes yet</div>
            <div className="collection-page-empty-text">Scene headings in the script start the scenes listed here.</div>
          </div>
        ) : (
          <div className="breakdown-table-frame">
            <table className="breakdown-table">
              <thead>
                <tr>
                  {columns.filter((column) => column.id !== 'cost' || showCost).map(({ id, label }) => (
                    <th key={id} data-column={id} aria-sort={order.column === id ? (order.descending ? 'descending' : 'ascending') : 'none'}>
                      <button onClick={() => sortBy(id)}>
                        {label}
                        {order.column === id && (order.descending ? <ChevronDown size={14} /> : <ChevronUp size={14} />)}
                      </button>
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {rows.map(({ scene, cast, props: propNames, locations: locationNames, cost }) => (
                  <tr key={scene.block} data-block={scene.block} title="Open in the script" tabIndex={0}
                    onClick={() => revealBlock(scene.block)} onKeyDown={(e) => e.key === 'Enter' && e.target === e.currentTarget && revealBlock(scene.block)}>
                    <td className="breakdown-number">{scene.number}</td>
                    <td><HeadingCell scene={scene} locationName={scene.locationId ? names.locations.get(scene.locationId) : undefined} /></td>
                    <td>{scene.place}</td>
                    <td>{dayNight(scene.time)}</td>
                    <td className="breakdown-pages">{formatEighths(scene.eighths)}</td>
                    <td>{cast}</td>
                    <td>{propNames}</td>
                    <td>{locationNames}</td>
                    {showCost && <td className="breakdown-cost">{cost === null ? '' : formatMoney(symbol, cost)}</td>}
                  </tr>
                ))}
              </tbody>
              {model && (
                <tfoot>
                  <tr>
                    <td colSpan={4}>{filtered ? `${rows.length} of ${model.scenes.length} scenes` : `${rows.length} scenes`}</td>
                    <td className="breakdown-pages">{formatEighths(totalEighths)}</td>
                    <td colSpan={showCost ? 4 : 3} />
                  </tr>
                </tfoot>
              )}
            </table>
          </div>
        )}
      </div>
    </div>
  );
}
