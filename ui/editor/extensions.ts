// Everything the script editor is made of. The order of the marks here is the order they are stored in.
import { getSchema, type Extensions } from '@tiptap/core';
import Blockquote from '@tiptap/extension-blockquote';
import Bold from '@tiptap/extension-bold';
import Code from '@tiptap/extension-code';
import CodeBlock from '@tiptap/extension-code-block';
import Document from '@tiptap/extension-document';
import HardBreak from '@tiptap/extension-hard-break';
import Heading from '@tiptap/extension-heading';
import HorizontalRule from '@tiptap/extension-horizontal-rule';
import Italic from '@tiptap/extension-italic';
import Link from '@tiptap/extension-link';
import { BulletList, ListItem, ListKeymap, OrderedList } from '@tiptap/extension-list';
import Paragraph from '@tiptap/extension-paragraph';
import Strike from '@tiptap/extension-strike';
import Text from '@tiptap/extension-text';
import Underline from '@tiptap/extension-underline';
import { UndoRedo } from '@tiptap/extensions';
import { Completion } from './completion/completion';
import { FindReplace } from './findReplace/findReplace';
import { LinkClick } from './linkClick/linkClick';
import { Pagination } from './pagination/pagination';
import { ScriptMention } from './mention/mention';
import { StandardPages } from './standardPages/standardPages';
import type { StandardPagesOptions } from './standardPages/standardPagesPlugin';
import { ScriptPlaceholder } from './placeholder/placeholder';
import { flagAttribute } from './screenplayElements/elementAttributes';
import { screenplayElementNodes } from './screenplayElements/elementNodes';
import { WriterNotes } from './writerNotes/writerNotes';
import { ScreenplayShortcuts } from './screenplayShortcuts/screenplayShortcuts';
import { TrailingParagraph } from './trailingParagraph/trailingParagraph';

// A synopsis line is a paragraph marked as one; a page break is a rule marked as one. Text blocks take their
// direction from their first strong character (dir="auto"), as the screenplay elements do; it is drawn, not stored.
const autoDirection = { HTMLAttributes: { dir: 'auto' } };
const ScriptParagraph = Paragraph.extend({ addAttributes: () => ({ synopsis: flagAttribute('synopsis') }) }).configure(autoDirection);
const ScriptRule = HorizontalRule.extend({ addAttributes: () => ({ pageBreak: flagAttribute('pageBreak') }) });

// With `standard`, the pages are the Standard layout's, laid out by the host; without it, the measured Classic pages.
export function scriptExtensions(standard?: Partial<StandardPagesOptions>): Extensions {
  return [
    Document,
    // Paragraph's high priority puts it first in the block group, which makes it the default block.
    ScriptParagraph,
    Text,
    ...screenplayElementNodes,
    Heading.configure(autoDirection),
    BulletList,
    OrderedList,
    ListItem,
    ListKeymap,
    CodeBlock.configure(autoDirection),
    ScriptRule,
    HardBreak,
    ScriptMention,
    // Link comes first among the marks by its own priority; the click is ours, so it goes through the host.
    Link.configure({ openOnClick: false }),
    Bold,
    Code,
    Italic,
    Strike,
    Underline,
    // Listed after Bold so its Mod-Shift-b is tried first: Bold would take that key as Mod-B.
    Blockquote,
    UndoRedo.configure({ depth: 100, newGroupDelay: 500 }),
    TrailingParagraph,
    ScriptPlaceholder,
    WriterNotes,
    ScreenplayShortcuts,
    Completion,
    LinkClick,
    FindReplace,
    standard ? StandardPages.configure(standard) : Pagination,
  ];
}

// The schema alone, for reading and checking stored documents outside an editor.
export const scriptSchema = getSchema(scriptExtensions());
