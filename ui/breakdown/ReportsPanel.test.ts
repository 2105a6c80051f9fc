// @vitest-environment jsdom
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { projectStore } from '../state/appStore';
import { defaultProjectData } from '../state/defaults';
import { exportReport } from './ReportsPanel';

function fakeHost(path: string | null, fails?: string) {
  return {
    reportTable: vi.fn(),
    saveDialog: vi.fn(async () => path),
    exportReportFile: vi.fn(async (_path: string, _payload: string, _kind: string, _format: string) => {
      if (fails) throw new Error(fails);
      return { warnings: [] as string[] };
    }),
    message: vi.fn(async () => {}),
  };
}

beforeEach(() => {
  const data = defaultProjectData();
  projectStore.getState().setProjectData({ ...data, metadata: { ...data.metadata, title: 'Night Train' } });
});

describe('exporting a report', () => {
  test.each([
    ['csv', 'Night Train - Props by scene.csv', { name: 'CSV Table', extensions: ['csv'] }],
    ['pdf', 'Night Train - Props by scene.pdf', { name: 'PDF Document', extensions: ['pdf'] }],
  ] as const)('as %s: asks where under the report\'s name, then lets the host write it', async (format, defaultPath, filter) => {
    const api = fakeHost('/tmp/out');
    await exportReport('props', format, api);
    expect(api.saveDialog).toHaveBeenCalledWith({ defaultPath, filters: [filter] });
    expect(api.exportReportFile).toHaveBeenCalledWith('/tmp/out', expect.any(String), 'props', format);
    const payload = JSON.parse(api.exportReportFile.mock.calls[0]![1]);
    expect(payload).toMatchObject({ title: 'Night Train', characters: [], props: [], locations: [] });
  });

  test('a cancelled dialog writes nothing', async () => {
    const api = fakeHost(null);
    await exportReport('cast', 'csv', api);
    expect(api.exportReportFile).not.toHaveBeenCalled();
    expect(api.message).not.toHaveBeenCalled();
  });

  test('a failed write is told, not taken for a finished export', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const api = fakeHost('/tmp/out', 'cannot open \'/tmp/out\': permission denied');
    await exportReport('scenes', 'pdf', api);
    expect(api.message).toHaveBeenCalledWith('Failed to export the scene list: cannot open \'/tmp/out\': permission denied');
  });
});
