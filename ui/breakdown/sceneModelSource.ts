// The script's scene model, asked of the host while some view shows it: at once when the first view opens,
// and again as soon as the script, the records or the page settings change, one question at a time (changes
// made while one is out are asked about when it is answered). An answer for another project is dropped.
import { useSyncExternalStore } from 'react';
import { breakdownPayload } from '../export/exportPayload';
import * as host from '../host/client';
import type { SceneModel } from '../host/sceneModel';
import { projectStore } from '../state/appStore';
import type { ProjectState } from '../state/store';

type Inputs = readonly unknown[];
const inputsOf = (state: ProjectState): Inputs => {
  const data = state.projectData;
  return [state.projectGeneration, data.scriptContent, data.characters, data.locations, data.props, data.metadata, data.timeline];
};
const same = (a: Inputs | null, b: Inputs) => a !== null && a.every((value, i) => value === b[i]);

let model: SceneModel | null = null;
let answered: Inputs | null = null;
let question = 0;
let asking = false;
let again = false;
let timer: ReturnType<typeof setTimeout> | undefined;
let stopFollowing: (() => void) | null = null;
const listeners = new Set<() => void>();

function ask(): void {
  if (asking) {
    again = true;
    return;
  }
  const state = projectStore.getState();
  const inputs = inputsOf(state);
  if (same(answered, inputs)) return;
  asking = true;
  const mine = ++question;
  host.sceneModel(breakdownPayload(state.projectData, state.projectData.scriptContent)).then(
    (answer) => {
      if (mine !== question) return;
      model = answer;
      answered = inputs;
      listeners.forEach((notify) => notify());
    },
    (error: unknown) => console.error('Failed to break the script down', error),
  ).finally(() => {
    asking = false;
    if (again && stopFollowing) {
      again = false;
      ask();
    }
  });
}

function schedule(delay: number): void {
  clearTimeout(timer);
  timer = setTimeout(ask, delay);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (!stopFollowing) {
    stopFollowing = projectStore.subscribe((state, previous) => {
      if (state.projectGeneration !== previous.projectGeneration) {
        schedule(0);
        // The last answer was the old project's: the views stop showing it now.
        listeners.forEach((notify) => notify());
      } else if (!same(inputsOf(previous), inputsOf(state))) schedule(0);
    });
    schedule(0);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size > 0 || !stopFollowing) return;
    stopFollowing();
    stopFollowing = null;
    clearTimeout(timer);
  };
}

// The last answer, while it belongs to the open project (a moment behind the latest edit).
function snapshot(): SceneModel | null {
  return answered && answered[0] === projectStore.getState().projectGeneration ? model : null;
}

/** The open project's scene model; null until the host first answers for it. */
export function useSceneModel(): SceneModel | null {
  return useSyncExternalStore(subscribe, snapshot);
}
