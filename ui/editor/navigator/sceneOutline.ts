// The script's scenes as the navigator lists them, read from the editor's document on every edit: cheap
// enough for that (one pass over the top-level blocks, no text copied but the headings' and synopses').
import type { Node as PMNode } from '@tiptap/pm/model';

export interface OutlineScene {
  // Position before the heading, and the end of the scene (the next heading, or the document's end).
  pos: number;
  end: number;
  heading: string;
  number: string;
  synopsis?: string;
}

// Nodes never change, and an edit leaves every block but the edited one the same object: each heading's
// text is read once, not on every keystroke.
const texts = new WeakMap<PMNode, string>();

// The block's text as printed: a mention reads as its label.
function textOf(node: PMNode): string {
  let text = texts.get(node);
  if (text === undefined) {
    text = node.textBetween(0, node.content.size, '', (leaf) => {
      const label: unknown = leaf.attrs.label ?? leaf.attrs.id;
      return typeof label === 'string' ? label : '';
    }).trim();
    texts.set(node, text);
  }
  return text;
}

// A trailing "#12A#" is the scene's number written into its heading.
const writtenNumber = /\s*#([^\s#]+)#\s*$/;

function headingParts(node: PMNode, counted: number): { heading: string; number: string } {
  let heading = textOf(node);
  let number = '';
  const written = writtenNumber.exec(heading);
  if (written) {
    heading = heading.slice(0, written.index).trim();
    number = written[1]!;
  }
  const own: unknown = node.attrs.sceneNumber;
  if (typeof own === 'string' && own.trim()) number = own.trim();
  return { heading, number: number || String(counted) };
}

// Scenes are top-level headings: a scene moves as a run of whole top-level blocks, up to the next heading.
export function outlineOf(doc: PMNode): OutlineScene[] {
  const scenes: OutlineScene[] = [];
  let current: OutlineScene | null = null;
  doc.forEach((node, pos) => {
    if (node.type.name === 'sceneHeading') {
      if (current) current.end = pos;
      current = { pos, end: doc.content.size, ...headingParts(node, scenes.length + 1) };
      scenes.push(current);
    } else if (current && current.synopsis === undefined && node.attrs.synopsis === true) {
      const text = textOf(node);
      if (text) current.synopsis = text;
    }
  });
  // The empty paragraph the editor keeps last is the writer's next line, not part of the last scene.
  const last = doc.lastChild;
  const end = scenes[scenes.length - 1];
  if (end && last && last.type.name === 'paragraph' && last.content.size === 0 && end.end === doc.content.size) {
    end.end -= last.nodeSize;
  }
  return scenes;
}

// The scene holding `pos`: the last that starts at or before it, -1 before the first heading.
export function sceneIndexAt(scenes: readonly { pos: number }[], pos: number): number {
  let low = 0;
  let high = scenes.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (scenes[middle]!.pos <= pos) {
      found = middle;
      low = middle + 1;
    } else high = middle - 1;
  }
  return found;
}

// Whether two outlines list the same rows (positions aside: they shift with every keystroke above them).
export function sameRows(a: readonly OutlineScene[], b: readonly OutlineScene[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (x.heading !== y.heading || x.number !== y.number || x.synopsis !== y.synopsis) return false;
  }
  return true;
}

// The rows a filter leaves: its words each found in the number, the heading or the synopsis, in any case.
export function filterScenes<T extends { heading: string; number: string; synopsis?: string }>(scenes: readonly T[], filter: string): number[] {
  const words = filter.toLowerCase().split(/\s+/).filter(Boolean);
  const kept: number[] = [];
  scenes.forEach((scene, index) => {
    const text = `${scene.number} ${scene.heading} ${scene.synopsis ?? ''}`.toLowerCase();
    if (words.every((word) => text.includes(word))) kept.push(index);
  });
  return kept;
}
