// Test builds only: a handle for end-to-end tests on the store, and a way to make drawing fail.
// The release build compiles this away.
import { useSyncExternalStore } from 'react';
import { projectStore } from '../state/appStore';

const enabled = import.meta.env.VITE_REELQUILL_TEST_HOOKS === '1';

let faultRequested = false;
const listeners = new Set<() => void>();

if (enabled) {
  Object.assign(window, {
    __reelquillTest: {
      store: projectStore,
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
