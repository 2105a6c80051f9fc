import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const uiDir = fileURLToPath(new URL('.', import.meta.url));
const repoDir = fileURLToPath(new URL('..', import.meta.url));

export default defineConfig({
  root: uiDir,
  // Absolute asset URLs keep working when the host answers a deep path with /index.html.
  base: '/',
  build: {
    target: 'es2022',
    // The CMake build passes its own --outDir; this default stays inside the ignored build folder.
    outDir: `${repoDir}build/ui-dist`,
    emptyOutDir: true,
    // The page's Content-Security-Policy forbids inline scripts, so no injected polyfill and no data: URLs.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      // Test builds also carry a page that calls every host service, for the end-to-end tests.
      input: {
        main: `${uiDir}index.html`,
        ...(process.env.VITE_REELQUILL_TEST_HOOKS === '1' ? { diagnostics: `${uiDir}diagnostics.html` } : {}),
      },
      onwarn(warning, warn) {
        // Icon modules carry "use client" directives, meaningless in a single-page bundle.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    root: repoDir,
    include: ['ui/**/*.test.{ts,tsx}'],
    environment: 'node',
  },
});
