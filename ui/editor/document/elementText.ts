// Plain text of blocks, as the exporters and the editor's plain-text report read them.
import type { StoredNode } from './storedJson';

// The text of one block's direct inline children: a mention gives its name, a line break a line break.
export function elementText(block: StoredNode): string {
  let text = '';
  for (const child of block.content ?? []) {
    if (child.type === 'text') text += child.text ?? '';
    else if (child.type === 'hardBreak') text += '\n';
    else if (child.type === 'mention') text += String(child.attrs?.label ?? child.attrs?.id ?? '');
  }
  return text;
}

const inline = new Set(['text', 'hardBreak', 'mention']);
// Stored blocks are frozen and shared between reports, so a block's text is worked out once.
const blockTexts = new WeakMap<StoredNode, string>();

function blockText(node: StoredNode): string {
  const cached = blockTexts.get(node);
  if (cached !== undefined) return cached;
  const children = node.content ?? [];
  const text = children.some((child) => inline.has(child.type))
    ? elementText(node)
    : children.map(blockText).join('\n\n');
  blockTexts.set(node, text);
  return text;
}

// The whole document's text: blocks separated by a blank line, nested blocks flattened in order.
export function documentText(doc: StoredNode): string {
  return (doc.content ?? []).map(blockText).join('\n\n');
}
