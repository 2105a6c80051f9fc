// One text-block node per screenplay element: a div of the element's class, read back only on an exact class match.
import { Node, type Attribute } from '@tiptap/core';
import { flagAttribute, textAttribute } from './elementAttributes';
import { elementClasses, screenplayElementTypes, type ScreenplayElementType } from './elementTypes';

const elementAttributes: Partial<Record<ScreenplayElementType, Record<string, Attribute>>> = {
  sceneHeading: { sceneNumber: textAttribute('sceneNumber') },
  character: { dual: flagAttribute('dual') },
  action: { centered: flagAttribute('centered'), lyrics: flagAttribute('lyrics') },
  dialogue: { lyrics: flagAttribute('lyrics') },
};

function elementNode(type: ScreenplayElementType) {
  const className = elementClasses[type];
  return Node.create({
    name: type,
    group: 'block',
    content: 'inline*',
    defining: true,
    addAttributes() {
      return elementAttributes[type] ?? {};
    },
    parseHTML() {
      return [{ tag: 'div', getAttrs: (element) => (element.getAttribute('class') === className ? null : false) }];
    },
    renderHTML({ HTMLAttributes }) {
      // Each block takes its direction from its first strong character, so right-to-left text aligns right.
      return ['div', { ...HTMLAttributes, class: className, dir: 'auto' }, 0];
    },
  });
}

export const screenplayElementNodes = screenplayElementTypes.map(elementNode);
