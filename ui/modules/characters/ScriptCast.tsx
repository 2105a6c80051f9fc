// The Characters view's link to the script: the offer to add the speakers it lacks, and a character's figures.
import { useSceneModel } from '../../breakdown/sceneModelSource';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf } from '../shared/collection';
import { appendRecords } from '../shared/collectionStore';
import { newRecordId } from '../shared/recordId';
import { castFigures, unlistedSpeakers, unlistedText } from './scriptCast';
import './ScriptCast.css';

const selectCharacters = (state: ProjectState) => collectionOf(state.projectData, 'characters');

// Records made as the list's own + makes them, each named as its cue.
function addCharacters(names: readonly string[], newRecord: (id: string) => ProjectRecord): void {
  const records: ProjectRecord[] = [];
  const existing = [...collectionOf(projectStore.getState().projectData, 'characters')];
  for (const name of names) {
    const record = { ...newRecord(newRecordId(existing)), name };
    existing.push(record);
    records.push(record);
  }
  appendRecords(projectStore, 'characters', records);
}

export function UnlistedSpeakers({ newRecord }: { newRecord(id: string): ProjectRecord }) {
  const model = useSceneModel();
  const characters = useProjectStore(selectCharacters);
  if (!model) return null;
  const missing = unlistedSpeakers(model, characters);
  if (missing.length === 0) return null;
  return (
    <div className="unlisted-speakers" title={missing.join(', ')}>
      <span>{unlistedText(missing.length)}:</span>{' '}
      <button onClick={() => addCharacters(missing, newRecord)}>Add all</button>
    </div>
  );
}

export function CharacterFigures({ record }: { record: ProjectRecord }) {
  const model = useSceneModel();
  const figures = model && castFigures(model, record);
  return (
    <section className="character-script">
      <div className="character-script-heading">IN THE SCRIPT</div>
      {figures ? (
        <div className="character-figures">
          <div><strong>{figures.scenes.toLocaleString('en-US')}</strong>{figures.scenes === 1 ? 'scene' : 'scenes'}</div>
          <div><strong>{figures.cues.toLocaleString('en-US')}</strong>{figures.cues === 1 ? 'cue' : 'cues'}</div>
          <div><strong>{figures.words.toLocaleString('en-US')}</strong>{figures.words === 1 ? 'word of dialogue' : 'words of dialogue'}</div>
        </div>
      ) : (
        <div className="character-script-pending">Reading the script…</div>
      )}
    </section>
  );
}
