import { defineConfig } from 'vitest/config';

// End-to-end tests drive the real test build, one app at a time; see tests/e2e/README.md.
export default defineConfig({
  test: {
    root: new URL('../..', import.meta.url).pathname,
    include: ['tests/e2e/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    setupFiles: ['tests/e2e/harness/setup.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
