// Greys the writer's notes and boneyard in the script. Only the blocks an edit touched are scanned again.
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { noteRanges } from './noteRanges';

// An inline leaf (a mention, a line break) is one position wide, so one character stands for it.
const leafText = (leaf: PMNode) => (leaf.type.name === 'hardBreak' ? '\n' : '\ufffc');

// A block of notes only prints nothing: it is marked so that the page view can keep it out of the lines.
function blockDecorations(block: PMNode, start: number): Decoration[] {
  const text = block.textBetween(0, block.content.size, undefined, leafText);
  if (!text.includes('[[') && !text.includes('/*')) return [];
  const ranges = noteRanges(text);
  const found = ranges.map((range) =>
    Decoration.inline(start + 1 + range.from, start + 1 + range.to, { class: range.kind === 'note' ? 'script-note' : 'script-boneyard' }),
  );
  let rest = '';
  let at = 0;
  for (const range of ranges) {
    rest += text.slice(at, range.from);
    at = range.to;
  }
  rest += text.slice(at);
  if (ranges.length && !/\S/.test(rest)) found.push(Decoration.node(start, start + block.nodeSize, { class: 'script-unprinted' }));
  return found;
}

function decorateBetween(doc: PMNode, from: number, to: number, into: Decoration[]): void {
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    into.push(...blockDecorations(node, pos));
    return false;
  });
}

// The spans of the new document that the transaction's steps wrote.
function changedRanges(tr: Transaction): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  tr.mapping.maps.forEach((map, index) => {
    const after = tr.mapping.slice(index + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      ranges.push([after.map(newStart, -1), after.map(newEnd, 1)]);
    });
  });
  return ranges;
}

export const writerNotesKey = new PluginKey<DecorationSet>('writerNotes');

export const WriterNotes = Extension.create({
  name: 'writerNotes',
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: writerNotesKey,
        state: {
          init: (_config, state) => {
            const found: Decoration[] = [];
            decorateBetween(state.doc, 0, state.doc.content.size, found);
            return DecorationSet.create(state.doc, found);
          },
          apply: (tr, set) => {
            if (!tr.docChanged) return set;
            let next = set.map(tr.mapping, tr.doc);
            for (const [from, to] of changedRanges(tr)) {
              const $from = tr.doc.resolve(Math.min(from, tr.doc.content.size));
              const $to = tr.doc.resolve(Math.min(to, tr.doc.content.size));
              const start = $from.depth ? $from.before(1) : from;
              const end = $to.depth ? $to.after(1) : to;
              const found: Decoration[] = [];
              decorateBetween(tr.doc, start, end, found);
              // find() also gives what merely touches the span, such as the next block's own decoration.
              const stale = next.find(start, end).filter((decoration) => decoration.from >= start && decoration.from < end);
              next = next.remove(stale).add(tr.doc, found);
            }
            return next;
          },
        },
        props: { decorations: (state) => writerNotesKey.getState(state) },
      }),
    ];
  },
});
