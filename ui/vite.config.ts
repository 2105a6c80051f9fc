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
  },
  test: {
    root: repoDir,
    include: ['ui/**/*.test.{ts,tsx}'],
    environment: 'node',
  },
});
