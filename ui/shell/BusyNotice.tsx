// A notice for work the page cannot break up (reading and parsing a large project, building the editor of a long
// script): shown before the work starts, so the window says what it is doing instead of looking frozen.
import { useSyncExternalStore } from 'react';
import './BusyNotice.css';

let shown: string | null = null;
const listeners = new Set<() => void>();

function set(text: string | null): void {
  shown = text;
  listeners.forEach((notify) => notify());
}

// Two animation frames: the notice has been painted before the caller goes on.
export function painted(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}

// Shows `text` while `work` runs and until the task that continues after it (a parse, a store update) is over.
export async function whileBusy<T>(text: string, work: Promise<T>): Promise<T> {
  set(text);
  try {
    return await work;
  } finally {
    setTimeout(() => {
      if (shown === text) set(null);
    }, 0);
  }
}

// A notice whose text follows the work (how much of a transfer is in); `done` hides it as whileBusy does.
export function busyTask(text: string): { update(text: string): void; done(): void } {
  let current = text;
  set(text);
  return {
    update(next) {
      if (shown !== current || next === current) return;
      current = next;
      set(next);
    },
    done() {
      setTimeout(() => {
        if (shown === current) set(null);
      }, 0);
    },
  };
}

export function showBusy(text: string): () => void {
  set(text);
  return () => {
    if (shown === text) set(null);
  };
}

export function BusyNotice() {
  const text = useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    () => shown,
  );
  if (!text) return null;
  return (
    <div className="busy-notice" role="status" aria-live="polite">
      <span className="busy-spinner" aria-hidden="true" />
      {text}
    </div>
  );
}
