// The exports: ask for a path, then let the host lay out and write the file.
import * as host from '../host/client';
import type { ProjectData } from '../state/types';
import { defaultExportOptions, exportPayload, projectTitle, type ExportOptions } from './exportPayload';

type ExportHost = Pick<typeof host, 'saveDialog' | 'exportPdfFile' | 'exportTxtFile' | 'exportFountainFile' | 'exportFdxFile' | 'message'>;

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

export async function exportTxt(data: ProjectData, document: unknown, api: ExportHost = host): Promise<void> {
  try {
    const title = projectTitle(data);
    const path = await api.saveDialog({
      defaultPath: title ? `${title}.txt` : 'Untitled.txt',
      filters: [{ name: 'Text File', extensions: ['txt'] }],
    });
    if (!path) return;
    // The text is the script alone, in the project's page layout.
    await api.exportTxtFile(path, exportPayload(data, document, defaultExportOptions));
  } catch (error) {
    console.error('Failed to export TXT', error);
    // A failed export must not look like a finished one.
    await api.message(`Failed to export TXT: ${reason(error)}`).catch(() => undefined);
  }
}

export async function exportPdf(data: ProjectData, document: unknown, options: ExportOptions, api: ExportHost = host): Promise<void> {
  try {
    const title = projectTitle(data) || 'Untitled';
    const path = await api.saveDialog({ defaultPath: `${title}.pdf`, filters: [{ name: 'PDF Document', extensions: ['pdf'] }] });
    if (!path) return;
    const result = await api.exportPdfFile(path, exportPayload(data, document, options));
    for (const warning of result.warnings) console.error(warning);
  } catch (error) {
    console.error('Failed to export PDF', error);
    await api.message(`Failed to export PDF: ${reason(error)}`).catch(() => undefined);
  }
}

// The screenplay formats other programs read: the script and every title-page field, whatever the export dialog says.
const scriptFormats = {
  Fountain: { extension: 'fountain', filter: 'Fountain Screenplay', write: 'exportFountainFile' },
  FDX: { extension: 'fdx', filter: 'FDX Screenplay', write: 'exportFdxFile' },
} as const;

export async function exportScript(format: keyof typeof scriptFormats, data: ProjectData, document: unknown, api: ExportHost = host): Promise<void> {
  const { extension, filter, write } = scriptFormats[format];
  try {
    const title = projectTitle(data) || 'Untitled';
    const path = await api.saveDialog({ defaultPath: `${title}.${extension}`, filters: [{ name: filter, extensions: [extension] }] });
    if (!path) return;
    await api[write](path, exportPayload(data, document, defaultExportOptions));
  } catch (error) {
    console.error(`Failed to export ${format}`, error);
    await api.message(`Failed to export ${format}: ${reason(error)}`).catch(() => undefined);
  }
}
