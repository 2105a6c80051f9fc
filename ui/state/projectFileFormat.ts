// The project file's record as text: what a save writes and what an open accepts. The host's project reader
// (core/project_reader.*) applies the same rules and limits before the page sees a file; the shared cases in
// core/tests/data/project-files/ keep the two alike.
import type { ProjectData } from './types';

// Objects and arrays nest at most this deep (the record is level 1), so whatever opens can be written again.
export const maxNestingDepth = 512;

const notJson = 'the file is neither a ReelQuill project archive nor JSON text';
const tooDeep = `the project file is nested too deeply to open (more than ${maxNestingDepth} levels)`;

// The file record: version 2 first, then every top-level field of the project in its order. Written by
// hand because an object puts integer-like keys ("0", "123") before all others.
export function projectFileText(data: ProjectData): string {
  let text = '{"version":2';
  for (const key of Object.keys(data)) {
    if (key === 'version') continue;
    const value = JSON.stringify((data as Record<string, unknown>)[key]);
    if (value !== undefined) text += `,${JSON.stringify(key)}:${value}`;
  }
  return `${text}}`;
}

// Whether objects and arrays nest deeper than `limit` levels below `value` (itself counting as one).
function nestsDeeperThan(value: unknown, limit: number, depth = 1): boolean {
  // Recursion over the nodes only, without a list of pending items: a project of megabytes has tens of
  // thousands of them and this runs on every open. The depth the recursion reaches is bounded by the limit.
  if (!value || typeof value !== 'object') return false;
  if (depth > limit) return true;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const child: unknown = value[i];
      if (child && typeof child === 'object' && nestsDeeperThan(child, limit, depth + 1)) return true;
    }
    return false;
  }
  // A parsed record's keys are all its own (a "__proto__" key too), so for-in sees exactly them.
  for (const key in value) {
    const child: unknown = (value as Record<string, unknown>)[key];
    if (child && typeof child === 'object' && nestsDeeperThan(child, limit, depth + 1)) return true;
  }
  return false;
}

function versionOf(record: Record<string, unknown>): string {
  if (!('version' in record)) return 'no version';
  const version = record.version;
  return typeof version === 'number' && Math.abs(version) < 1e21 ? `version ${version}` : 'an unknown version';
}

function isDocument(content: unknown): boolean {
  return !!content && typeof content === 'object' && !Array.isArray(content) && (content as { type?: unknown }).type === 'doc';
}

// Parses a project file's text into the record to install; refuses what is no project of ours. `nestingChecked`:
// the host's project reader has counted the levels (by the same limit), so the walk over every node is spared.
export function parseProjectText(
  text: string,
  nestingChecked = false,
): { record: Record<string, unknown>; isFullProject: boolean } {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error(notJson);
  }
  if (!nestingChecked && nestsDeeperThan(parsed, maxNestingDepth)) throw new Error(tooDeep);
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) {
    throw new Error('the file does not hold a ReelQuill project');
  }
  const record = parsed as Record<string, unknown>;
  if (record.version === 2) return { record, isFullProject: true };
  // Older files carry the script under "content", as markup text or as a document; anything else (a newer
  // version, or some other JSON) must not be taken for one, or the next save would overwrite it.
  if (typeof record.content !== 'string' && !isDocument(record.content)) {
    throw new Error(`the file is not a ReelQuill project this version can open (${versionOf(record)})`);
  }
  return { record, isFullProject: false };
}
