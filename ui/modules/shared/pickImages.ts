// Image attachment: the user chooses picture files, which come back as data URLs.
import { openDialog, readFile, type FileFilter, type OpenDialogOptions } from '../../host/client';
import { imageMimeType, makeDataUrl } from './dataUrl';

export const imageFilters: FileFilter[] = [{ name: 'Images', extensions: ['png', 'jpeg', 'jpg', 'webp'] }];

export interface ImageHost {
  openDialog(options: OpenDialogOptions): Promise<string | string[] | null>;
  readFile(path: string): Promise<Uint8Array>;
}

const defaultHost: ImageHost = { openDialog, readFile };

// One data URL per chosen file in the dialog's order; an empty list when the user cancels.
export async function pickImageDataUrls(multiple: boolean, host: ImageHost = defaultHost): Promise<string[]> {
  const chosen = await host.openDialog({ filters: imageFilters, multiple });
  if (chosen === null || chosen === undefined) return [];
  const paths = Array.isArray(chosen) ? chosen : [chosen];
  const urls: string[] = [];
  for (const path of paths) urls.push(makeDataUrl(imageMimeType(path), await host.readFile(path)));
  return urls;
}

// As pickImageDataUrls, but a failure is reported to the user and yields nothing.
export async function pickImagesOrReport(multiple: boolean, host: ImageHost = defaultHost): Promise<string[]> {
  try {
    return await pickImageDataUrls(multiple, host);
  } catch (error) {
    console.error('Failed to load image', error);
    window.alert('Failed to load image');
    return [];
  }
}
