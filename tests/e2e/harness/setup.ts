// Runs in every e2e test file: whatever a file left running is ended when the file ends, pass or
// fail, including a launch that a timeout cut short.
import { afterAll } from 'vitest';
import { closeAllApps } from './app';
import { endAllGroups } from './processes';

afterAll(async () => {
  await closeAllApps();
  await endAllGroups();
}, 30_000);
