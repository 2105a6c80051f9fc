import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './shell/App';
import { ErrorBoundary } from './shell/ErrorBoundary';
import './shell/theme.css';
import './shell/ProjectLayout.css';

// Every module of the first chunk has run (the start-up log reads the marks).
performance.mark('main-evaluated');

// Drawn at once rather than in a task of its own: the page's first frame then shows the home screen, where it
// would otherwise paint the empty page and show the home screen a frame later.
const root = createRoot(document.getElementById('root')!);
flushSync(() =>
  root.render(
    <StrictMode>
      <ErrorBoundary>
        <App />
      </ErrorBoundary>
    </StrictMode>,
  ),
);
