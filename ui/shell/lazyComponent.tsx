import { lazy, useState, type ComponentType } from 'react';

export interface LazyComponent<P extends object> {
  // Renders the component; suspends (nearest Suspense boundary) only while its code is still on the way.
  Component: ComponentType<P>;
  // Fetches and evaluates the code, once; later calls return the same promise.
  load(): Promise<unknown>;
}

// A component whose code lives in a chunk of its own, fetched when first rendered or when `load` is called
// (in idle time, so it is usually there before it is shown). Once loaded it renders without suspending.
export function lazyComponent<P extends object>(importer: () => Promise<ComponentType<P>>): LazyComponent<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<{ default: ComponentType<P> }> | undefined;
  const load = () =>
    (loading ??= importer().then((component) => {
      loaded = component;
      return { default: component };
    }));
  const Pending = lazy(load);
  function Component(props: P) {
    // Chosen once per mount: switching from the lazy wrapper to the loaded type would mount the view twice.
    const [Chosen] = useState<ComponentType<P>>(() => loaded ?? Pending);
    return <Chosen {...props} />;
  }
  return { Component, load };
}

// Runs `work` a moment after the page's first frames, so the home screen is drawn and answers before anything
// else is fetched or evaluated. (The engine has no requestIdleCallback.)
export function afterFirstFrame(work: () => void, delayMs = 250): void {
  const start = () => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(work, delayMs)));
  if (document.readyState === 'complete') start();
  else window.addEventListener('load', start, { once: true });
}
