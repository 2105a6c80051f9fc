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

export function toScriptDocument(doc: PMNode): ScriptDocument {
  return toStoredJson(doc) as ScriptDocument;
}

export function isStoredNode(value: unknown): value is StoredNode {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && typeof (value as StoredNode).type === 'string';
}
