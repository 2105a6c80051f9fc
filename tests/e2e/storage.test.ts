// Settings and recent projects live in the page's web storage: it must outlive the process.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, expect, test } from 'vitest';
import { launchApp } from './harness/app';

const dataDir = mkdtempSync(join(tmpdir(), 'reelquill-storage-'));
afterAll(() => rmSync(dataDir, { recursive: true, force: true }));

test('localStorage set in one run reads back in the next with the same data folder', async () => {
  const first = await launchApp({ dataDir });
  await first.execute(() => localStorage.setItem('reelquill.recent', JSON.stringify(['/tmp/Act One.reelquill', 'Ü'])));
  await first.close();

  // The storage sits below the per-user data folder, not the cache.
  expect(readdirSync(join(dataDir, 'reelquill'), { recursive: true }).join('\n')).toMatch(/localstorage/i);

  const second = await launchApp({ dataDir });
  try {
    expect(await second.execute(() => localStorage.getItem('reelquill.recent'))).toBe('["/tmp/Act One.reelquill","Ü"]');
  } finally {
    await second.close();
  }
});

test('a fresh data folder starts with empty storage', async () => {
  const app = await launchApp();
  try {
    expect(await app.execute(() => localStorage.length)).toBe(0);
  } finally {
    await app.close();
  }
});
