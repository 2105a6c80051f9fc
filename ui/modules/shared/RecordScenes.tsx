// A character's, prop's or location's scenes from the script's breakdown, each opening the script at its heading.
import { scenesOf, type RecordKind } from '../../breakdown/breakdown';
import { useSceneModel } from '../../breakdown/sceneModelSource';
import { revealBlock } from '../../editor/revealBlock';
import { formatEighths } from '../../host/sceneModel';
import './RecordScenes.css';

const kinds = new Set<string>(['characters', 'props', 'locations']);

export function RecordScenes({ kind, id }: { kind: string; id: unknown }) {
  const model = useSceneModel();
  if (!kinds.has(kind) || typeof id !== 'string') return null;
  const scenes = scenesOf(model, kind as RecordKind, id);
  const eighths = scenes.reduce((sum, scene) => sum + scene.eighths, 0);
  return (
    <section className="record-scenes">
      <div className="record-scenes-heading">
        SCENES
        {scenes.length > 0 && <span>{scenes.length} · {formatEighths(eighths)} pages</span>}
      </div>
      {model === null ? (
        <div className="record-scenes-empty">Reading the script…</div>
      ) : scenes.length === 0 ? (
        <div className="record-scenes-empty">Not in any scene yet: mention it with @ in the script.</div>
      ) : (
        <ul>
          {scenes.map((scene) => (
            <li key={scene.block}>
              <button className="record-scene" title="Open in the script" onClick={() => revealBlock(scene.block)}>
                <span className="record-scene-number">{scene.number}</span>
                <span className="record-scene-heading">{scene.heading || 'Untitled scene'}</span>
                <span className="record-scene-pages">{formatEighths(scene.eighths)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** The number of scenes the record is in, for its row in the list; nothing until the script is read. */
export function RecordSceneCount({ kind, id }: { kind: string; id: unknown }) {
  const model = useSceneModel();
  if (!model || !kinds.has(kind) || typeof id !== 'string') return null;
  const count = scenesOf(model, kind as RecordKind, id).length;
  return (
    <span className="record-scene-count" title={`In ${count} scene${count === 1 ? '' : 's'}`}>
      {count}
    </span>
  );
}
