// Loading the script into the editor's schema: from the stored JSON form, from markup, or the sample when there is none.
import { DOMParser as PMDOMParser, type Node as PMNode, type Schema } from '@tiptap/pm/model';
import { sampleScript } from './sampleScript';
import { splitLongBlocks, type BlockSplit } from './splitLongBlocks';

const blockTags = new Set(['DIV', 'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'LI', 'BLOCKQUOTE', 'PRE', 'HR']);
const containerTags = new Set(['UL', 'OL', 'LI', 'BLOCKQUOTE']);

function isBlockElement(node: Node | null): boolean {
  return node instanceof Element && blockTags.has(node.tagName);
}

// Indentation between elements is layout of the markup, not text; text inside an element is kept as written.
function dropWhitespaceBetweenBlocks(parent: Node): void {
  for (const child of Array.from(parent.childNodes)) {
    if (child.nodeType === Node.TEXT_NODE) {
      const between =
        parent.nodeType === Node.DOCUMENT_FRAGMENT_NODE ||
        (parent instanceof Element && containerTags.has(parent.tagName)) ||
        isBlockElement(child.previousSibling) ||
        isBlockElement(child.nextSibling);
      if (between && !/\S/.test(child.nodeValue ?? '')) child.remove();
    } else if (child instanceof Element && child.tagName !== 'PRE') {
      dropWhitespaceBetweenBlocks(child);
    }
  }
}

export function parseMarkup(schema: Schema, markup: string): PMNode {
  const template = document.createElement('template');
  template.innerHTML = markup;
  dropWhitespaceBetweenBlocks(template.content);
  return PMDOMParser.fromSchema(schema).parse(template.content, { preserveWhitespace: 'full' });
}

export function emptyDocument(schema: Schema): PMNode {
  return schema.topNodeType.create(null, schema.nodes.paragraph!.create());
}

function fromStoredJson(schema: Schema, value: unknown): PMNode {
  const doc = schema.nodeFromJSON(value);
  if (doc.type !== schema.topNodeType) throw new RangeError(`The script's root is a ${doc.type.name}, not a document`);
  doc.check();
  return doc;
}

// A document that does not fit the schema is not half-loaded: the editor starts empty and says why in the console.
export function loadScript(schema: Schema, content: unknown): PMNode {
  return tryLoadScript(schema, content).doc;
}

// Blocks too long for the editor to hold come back split (`split` says how), so it stays responsive.
export function tryLoadScript(schema: Schema, content: unknown): { doc: PMNode; failed: boolean; split: BlockSplit | null } {
  try {
    if (content == null || content === '') return { doc: parseMarkup(schema, sampleScript), failed: false, split: null };
    const doc = typeof content === 'string' ? parseMarkup(schema, content) : fromStoredJson(schema, content);
    return { ...splitLongBlocks(doc), failed: false };
  } catch (error) {
    console.warn('Failed to load the script; starting with an empty document', error);
    return { doc: emptyDocument(schema), failed: true, split: null };
  }
}
