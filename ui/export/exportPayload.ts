// What an export sends to the host, once: the script, the choices and the title-page and list data.
import { pageSettingsOf } from '../state/pageLayout';
import type { ProjectData } from '../state/types';

export interface ExportOptions {
  includeTitlePage: boolean;
  includeScript: boolean;
  includeCharacters: boolean;
  includeProps: boolean;
  includeLocations: boolean;
  // "Created with ReelQuill" at the foot of Standard pages (Classic pages always carry it).
  includeCreditFooter: boolean;
}

export const defaultExportOptions: ExportOptions = {
  includeTitlePage: true,
  includeScript: true,
  includeCharacters: false,
  includeProps: false,
  includeLocations: false,
  includeCreditFooter: false,
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');

// Only the three fields the PDF prints travel; records of other shapes read as empty.
function listEntries(list: unknown) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((entry): entry is Record<string, unknown> => !!entry && typeof entry === 'object')
    .map((entry) => ({ name: text(entry.name), photoDataUrl: text(entry.photoDataUrl), description: text(entry.description) }));
}

export function projectTitle(data: ProjectData): string {
  const metadata = data.metadata && typeof data.metadata === 'object' ? data.metadata : undefined;
  return text(metadata?.title);
}

export function exportPayload(data: ProjectData, document: unknown, options: ExportOptions): string {
  const metadata = data.metadata && typeof data.metadata === 'object' ? data.metadata : undefined;
  return JSON.stringify({
    document: document && typeof document === 'object' ? document : null,
    options,
    title: text(metadata?.title),
    author: text(metadata?.author),
    contact: text(metadata?.contact),
    draftDate: text(metadata?.draftDate),
    // Title-page fields only the Fountain and FDX exports write.
    credit: text(metadata?.credit),
    source: text(metadata?.source),
    copyright: text(metadata?.copyright),
    titleNotes: text(metadata?.titleNotes),
    ...pageSettingsOf(metadata),
    characters: options.includeCharacters ? listEntries(data.characters) : [],
    locations: options.includeLocations ? listEntries(data.locations) : [],
    props: options.includeProps ? listEntries(data.props) : [],
  });
}

// What the host's page layout needs to count the script's Standard pages: the script and the paper.
export function layoutPayload(data: ProjectData, document: unknown): string {
  return JSON.stringify({ document: document && typeof document === 'object' ? document : null, ...pageSettingsOf(data.metadata) });
}

// Records as the breakdown links them: by id, named; pictures and descriptions stay behind.
function linkedRecords(list: unknown) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((entry): entry is Record<string, unknown> => !!entry && typeof entry === 'object')
    .map((entry) => ({ id: text(entry.id), name: text(entry.name) }));
}

function timelineEvents(list: unknown) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((entry): entry is Record<string, unknown> => !!entry && typeof entry === 'object')
    .map((entry) => ({ title: text(entry.title), time: text(entry.time), location: text(entry.location), notes: text(entry.notes) }));
}

/**
 * What the host's scene model and breakdown reports read: the script, the page layout, the title, every character,
 * location and prop by id and name, and the timeline's events (the day-out-of-days report's columns).
 */
export function breakdownPayload(data: ProjectData, document: unknown): string {
  return `{"document":${JSON.stringify(document && typeof document === 'object' ? document : null)},${breakdownFields(data)}`;
}

/** The same with the script already written as stored JSON text (the editor keeps each block's text between edits). */
export function breakdownPayloadWithScript(data: ProjectData, documentText: string): string {
  return `{"document":${documentText},${breakdownFields(data)}`;
}

// Every field but the document, as the inside of a JSON object and its closing brace.
function breakdownFields(data: ProjectData): string {
  return JSON.stringify({
    title: projectTitle(data),
    ...pageSettingsOf(data.metadata),
    characters: linkedRecords(data.characters),
    locations: linkedRecords(data.locations),
    props: linkedRecords(data.props),
    timeline: timelineEvents(data.timeline),
  }).slice(1);
}
