// Attached reference files: how a chosen file becomes a record, and how its bytes come back out.
import { download, openDialog, readFile, type FileFilter } from '../../host/client';
import type { ProjectStore } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, textOf } from '../shared/collection';
import { appendRecords, whenSameProject } from '../shared/collectionStore';
import { dataUrlBytes, makeDataUrl } from '../shared/dataUrl';
import { readLeadingNumber, toFixedHalfUp } from '../shared/numbers';
import { newRecordId } from '../shared/recordId';
import type { ImageHost } from '../shared/pickImages';

export const documentFilters: FileFilter[] = [{ name: 'Documents', extensions: ['pdf', 'txt', 'md', 'docx'] }];

// A Map, so that a name such as "x.constructor" finds nothing inherited.
const mimeTypes = new Map([
  ['pdf', 'application/pdf'],
  ['txt', 'text/plain'],
  ['md', 'text/markdown'],
  ['docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'],
]);

// Both separators are understood, whichever platform wrote the path.
export function fileNameOf(path: string): string {
  const afterBackslash = path.slice(path.lastIndexOf('\\') + 1);
  return afterBackslash.slice(afterBackslash.lastIndexOf('/') + 1);
}

export function documentMimeType(name: string): string {
  const extension = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
  return mimeTypes.get(extension) ?? 'application/octet-stream';
}

export function sizeLabel(size: unknown): string {
  return `${toFixedHalfUp(readLeadingNumber(size) / 1024, 1)} KB`;
}

export function documentRecord(id: string, path: string, bytes: Uint8Array): ProjectRecord {
  const name = fileNameOf(path);
  const type = documentMimeType(name);
  return { id, name, type, size: bytes.length, url: makeDataUrl(type, bytes), notes: '' };
}

export type DocumentHost = ImageHost;
const defaultHost: DocumentHost = { openDialog, readFile };

export const uploadFailureText = 'Failed to load document. Note: Very large files may crash the editor.';

// The chosen file's path and bytes, or null when cancelled or failed (the failure already shown).
async function pickDocument(host: DocumentHost): Promise<{ path: string; bytes: Uint8Array } | null> {
  try {
    const chosen = await host.openDialog({ filters: documentFilters, multiple: false });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (path === null || path === undefined) return null;
    return { path, bytes: await host.readFile(path) };
  } catch (error) {
    console.error('Failed to load document', error);
    window.alert(uploadFailureText);
    return null;
  }
}

// The record is made when the read completes, against the collection as it is then.
export function uploadDocument(store: ProjectStore, host: DocumentHost = defaultHost): Promise<void> {
  return whenSameProject(store, () => pickDocument(host), (file) => {
    if (file === null) return;
    try {
      const id = newRecordId(collectionOf(store.getState().projectData, 'documents'));
      appendRecords(store, 'documents', [documentRecord(id, file.path, file.bytes)]);
    } catch (error) {
      // A file too large for a text in this engine fails here, after the read.
      console.error('Failed to load document', error);
      window.alert(uploadFailureText);
    }
  });
}

export const downloadFailureText = 'Failed to download document';

// Hands back the exact stored bytes under the card's name; cancelling the save is no failure.
export async function downloadDocument(record: ProjectRecord, save: typeof download = download): Promise<void> {
  try {
    await save(dataUrlBytes(textOf(record, 'url')), textOf(record, 'name'));
  } catch (error) {
    console.error(downloadFailureText, error);
    window.alert(downloadFailureText);
  }
}
