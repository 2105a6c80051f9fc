// A small document builder for tests: doc(sceneHeading('INT.<a>')) builds the node and records "<a>" as a position.
import type { Mark, MarkType, Node as PMNode, NodeType, Schema } from '@tiptap/pm/model';
import { scriptSchema } from '../extensions';

export type Tags = Record<string, number>;
export type TaggedNode = PMNode & { tag: Tags };
// Text with marks, not yet placed in a block.
interface Run {
  nodes: PMNode[];
  tag: Tags;
}
export type Child = string | TaggedNode | Run;

const tagPattern = /<(\w+)>/g;

function isRun(child: Child): child is Run {
  return typeof child === 'object' && 'nodes' in child;
}

// Positions in `tag` are counted from the start of the content the children make up.
function flatten(schema: Schema, children: Child[], marks: readonly Mark[] = []): Run {
  const nodes: PMNode[] = [];
  const tag: Tags = {};
  let pos = 0;
  for (const child of children) {
    if (typeof child === 'string') {
      let text = '';
      let at = 0;
      for (const match of child.matchAll(tagPattern)) {
        text += child.slice(at, match.index);
        tag[match[1]!] = pos + text.length;
        at = match.index + match[0].length;
      }
      text += child.slice(at);
      if (text) nodes.push(schema.text(text, marks));
      pos += text.length;
    } else if (isRun(child)) {
      for (const [name, offset] of Object.entries(child.tag)) tag[name] = pos + offset;
      for (const node of child.nodes) {
        nodes.push(node.mark(marks.reduce((set, mark) => mark.addToSet(set), node.marks)));
        pos += node.nodeSize;
      }
    } else {
      for (const [name, offset] of Object.entries(child.tag)) tag[name] = pos + 1 + offset;
      nodes.push(child);
      pos += child.nodeSize;
    }
  }
  return { nodes, tag };
}

function nodeBuilder(type: NodeType, attrs?: Record<string, unknown>) {
  return (...children: Child[]): TaggedNode => {
    const { nodes, tag } = flatten(type.schema, children);
    return Object.assign(type.createChecked(attrs ?? null, nodes), { tag });
  };
}

function markBuilder(type: MarkType, attrs?: Record<string, unknown>) {
  return (...children: Child[]): Run => flatten(type.schema, children, [type.create(attrs ?? null)]);
}

const n = scriptSchema.nodes;
const m = scriptSchema.marks;

export const doc = nodeBuilder(n.doc!);
export const p = nodeBuilder(n.paragraph!);
export const sceneHeading = nodeBuilder(n.sceneHeading!);
export const action = nodeBuilder(n.action!);
export const character = nodeBuilder(n.character!);
export const dialogue = nodeBuilder(n.dialogue!);
export const parenthetical = nodeBuilder(n.parenthetical!);
export const transition = nodeBuilder(n.transition!);
export const shot = nodeBuilder(n.shot!);
export const h1 = nodeBuilder(n.heading!, { level: 1 });
export const blockquote = nodeBuilder(n.blockquote!);
export const ul = nodeBuilder(n.bulletList!);
export const ol = nodeBuilder(n.orderedList!);
export const li = nodeBuilder(n.listItem!);
export const codeBlock = nodeBuilder(n.codeBlock!);
export const hr = nodeBuilder(n.horizontalRule!);
export const br = nodeBuilder(n.hardBreak!);
// The id is the record's; mentions written before ids were stored carry the name as their id.
export const mention = (label: string, id: string = label) => nodeBuilder(n.mention!, { id, label })();

export const bold = markBuilder(m.bold!);
export const italic = markBuilder(m.italic!);
export const underline = markBuilder(m.underline!);
export const strike = markBuilder(m.strike!);
export const code = markBuilder(m.code!);
export const link = (href: string) => markBuilder(m.link!, { href });
