// The stored JSON form of the script: what `scriptContent` holds and the exporters read.
import type { Node as PMNode } from '@tiptap/pm/model';
import { isOptionalAttributeUnset } from '../screenplayElements/elementAttributes';

export interface StoredMark {
  readonly type: string;
  readonly attrs?: Readonly<Record<string, unknown>>;
}

export interface StoredNode {
  readonly type: string;
  readonly attrs?: Readonly<Record<string, unknown>>;
  readonly content?: readonly StoredNode[];
  readonly marks?: readonly StoredMark[];
  readonly text?: string;
}

export interface ScriptDocument extends StoredNode {
  readonly type: 'doc';
}

// Nodes are immutable, so an unchanged block keeps its stored form between keystrokes instead of being rebuilt.
const storedForms = new WeakMap<PMNode, StoredNode>();

// The optional attributes are stored only when set, so a block without them is stored as before.
function storedAttributes(attrs: Readonly<Record<string, unknown>>): Readonly<Record<string, unknown>> | undefined {
  const kept = Object.entries(attrs).filter(([name, value]) => !isOptionalAttributeUnset(name, value));
  return kept.length ? Object.freeze(Object.fromEntries(kept)) : undefined;
}

// Same keys in the same order as ProseMirror's own toJSON, frozen because every report shares them.
export function toStoredJson(node: PMNode): StoredNode {
  const cached = storedForms.get(node);
  if (cached) return cached;
  const json: {
    type: string;
    attrs?: Record<string, unknown>;
    content?: StoredNode[];
    marks?: StoredMark[];
    text?: string;
  } = { type: node.type.name };
  const attrs = storedAttributes(node.attrs);
  if (attrs) json.attrs = attrs;
  if (node.content.size) {
    const content: StoredNode[] = [];
    node.forEach((child) => content.push(toStoredJson(child)));
    json.content = Object.freeze(content) as StoredNode[];
  }
  if (node.marks.length) {
    json.marks = Object.freeze(
      node.marks.map((mark) =>
        Object.freeze(Object.keys(mark.attrs).length ? { type: mark.type.name, attrs: Object.freeze({ ...mark.attrs }) } : { type: mark.type.name }),
      ),
    ) as StoredMark[];
  }
  if (node.isText) json.text = node.text;
  Object.freeze(json);
  storedForms.set(node, json);
  return json;
}

// The stored form of each block as text: a keystroke changes one block, and the others' text is kept.
const storedTexts = new WeakMap<PMNode, string>();

// JSON.stringify(toStoredJson(doc)), built from the cached text of each top-level block.
export function storedJsonText(doc: PMNode): string {
  const parts: string[] = [];
  doc.forEach((child) => {
    let text = storedTexts.get(child);
    if (text === undefined) {
      text = JSON.stringify(toStoredJson(child));
      storedTexts.set(child, text);
    }
    parts.push(text);
  });
  const head = JSON.stringify(Object.keys(doc.attrs).length ? { type: doc.type.name, attrs: doc.attrs } : { type: doc.type.name });
  return parts.length ? `${head.slice(0, -1)},"content":[${parts.join(',')}]}` : head;
}

// How many top-level blocks two documents share by identity at their start and at their end. An edit keeps every
// block it did not touch (ProseMirror shares unchanged nodes), so this is a pointer comparison per block.
function sharedEnds(before: PMNode, after: PMNode): { head: number; tail: number } {
  const shorter = Math.min(before.childCount, after.childCount);
  let head = 0;
  while (head < shorter && before.child(head) === after.child(head)) head++;
  let tail = 0;
  while (tail < shorter - head && before.child(before.childCount - 1 - tail) === after.child(after.childCount - 1 - tail)) tail++;
  return { head, tail };
}

// The document last reported and its blocks' stored forms: the next report copies the entries of the blocks it
// shares and converts only the others, instead of looking up every block of a long script. The list is kept here
// and each report gets a copy: freezing an array of 50,000 entries takes the engine about 50 ms, copying it well under
// one, so a report's list of blocks is the reader's own (the blocks in it are frozen and shared).
let lastReported: { doc: PMNode; content: readonly StoredNode[]; json: ScriptDocument } | null = null;

export function toScriptDocument(doc: PMNode): ScriptDocument {
  const last = lastReported;
  if (last?.doc === doc) return last.json;
  let content: readonly StoredNode[];
  if (last && last.doc.sameMarkup(doc)) {
    const { head, tail } = sharedEnds(last.doc, doc);
    const changed: StoredNode[] = [];
    for (let index = head; index < doc.childCount - tail; index++) changed.push(toStoredJson(doc.child(index)));
    content = last.content.slice(0, head).concat(changed, last.content.slice(last.content.length - tail));
  } else {
    content = doc.children.map((child) => toStoredJson(child));
  }
  const attrs = storedAttributes(doc.attrs);
  const json = Object.freeze({
    type: doc.type.name,
    ...(attrs ? { attrs } : {}),
    ...(content.length ? { content: content.slice() } : {}),
  }) as ScriptDocument;
  lastReported = { doc, content, json };
  return json;
}

export function isStoredNode(value: unknown): value is StoredNode {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && typeof (value as StoredNode).type === 'string';
}
