// One window's saves: at most one runs and at most one waits. A request made while one waits joins it
// (a manual request makes it a manual save), so a slow save followed by a burst of autosave ticks costs
// one more write, not one per tick.
export type SaveKind = 'auto' | 'manual';

export interface SaveQueue {
  request(kind: SaveKind): Promise<void>;
}

export function createSaveQueue(run: (kind: SaveKind) => Promise<void>): SaveQueue {
  let running = false;
  let waiting: { kind: SaveKind; promise: Promise<void>; start(): void } | null = null;

  const start = (kind: SaveKind): Promise<void> => {
    running = true;
    const done = run(kind).finally(() => {
      running = false;
      const next = waiting;
      waiting = null;
      next?.start();
    });
    return done;
  };

  return {
    request(kind) {
      if (!running) return start(kind);
      if (waiting) {
        if (kind === 'manual') waiting.kind = 'manual';
        return waiting.promise;
      }
      let begin!: () => void;
      const promise = new Promise<void>((resolve, reject) => {
        begin = () => start(slot.kind).then(resolve, reject);
      });
      const slot = { kind, promise, start: () => begin() };
      waiting = slot;
      return promise;
    },
  };
}
