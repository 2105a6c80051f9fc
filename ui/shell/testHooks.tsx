// Test builds only: a handle for end-to-end tests on the store, and a way to make drawing fail.
// The release build compiles this away.
import { useSyncExternalStore } from 'react';
import * as host from '../host/client';
import { projectStore } from '../state/appStore';
import { projectCommands } from '../state/projectCommands';

const enabled = import.meta.env.VITE_REELQUILL_TEST_HOOKS === '1';

let faultRequested = false;
const listeners = new Set<() => void>();

if (enabled) {
  Object.assign(window, {
    __reelquillTest: {
      store: projectStore,
      commands: projectCommands,
      host,
      breakRendering() {
        faultRequested = true;
        listeners.forEach((notify) => notify());
      },
    },
  });
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function TestRenderFault() {
  const fault = useSyncExternalStore(subscribe, () => enabled && faultRequested);
  if (fault) throw new Error('Drawing failed on request of a test');
  return null;
}
