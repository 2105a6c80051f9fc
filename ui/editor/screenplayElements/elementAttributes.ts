// Optional attributes of the stored script (scene numbers, dual dialogue, centred text, lyrics, page
// breaks, synopses). Older files have none and older versions ignore them, so each is stored only when
// set and travels in the markup as a data attribute.
import type { Attribute } from '@tiptap/core';

export const optionalAttributeNames = ['sceneNumber', 'dual', 'centered', 'lyrics', 'pageBreak', 'synopsis'] as const;
const optionalNames: ReadonlySet<string> = new Set(optionalAttributeNames);

export function isOptionalAttributeUnset(name: string, value: unknown): boolean {
  return optionalNames.has(name) && (value === null || value === false || value === undefined || value === '');
}

function dataName(name: string): string {
  return `data-${name.replace(/([A-Z])/g, '-$1').toLowerCase()}`;
}

export function flagAttribute(name: string): Attribute {
  const data = dataName(name);
  return {
    default: false,
    keepOnSplit: false,
    parseHTML: (element) => element.hasAttribute(data),
    renderHTML: (attributes) => (attributes[name] === true ? { [data]: '' } : {}),
  };
}

export function textAttribute(name: string): Attribute {
  const data = dataName(name);
  return {
    default: null,
    keepOnSplit: false,
    parseHTML: (element) => element.getAttribute(data) || null,
    renderHTML: (attributes) => (typeof attributes[name] === 'string' && attributes[name] ? { [data]: attributes[name] } : {}),
  };
}
