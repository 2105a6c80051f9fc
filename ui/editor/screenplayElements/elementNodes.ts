// One text-block node per screenplay element: a div of the element's class, read back only on an exact class match.
import { Node } from '@tiptap/core';
import { elementClasses, screenplayElementTypes, type ScreenplayElementType } from './elementTypes';

function elementNode(type: ScreenplayElementType) {
  const className = elementClasses[type];
  return Node.create({
    name: type,
    group: 'block',
    content: 'inline*',
    defining: true,
    parseHTML() {
      return [{ tag: 'div', getAttrs: (element) => (element.getAttribute('class') === className ? null : false) }];
    },
    renderHTML() {
      return ['div', { class: className }, 0];
    },
  });
}

export const screenplayElementNodes = screenplayElementTypes.map(elementNode);
