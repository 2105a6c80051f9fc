// The screenplay editor: loads `initialContent`, reports every change, and follows the store and the settings.
import type { Editor, JSONContent } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { EditorContent, useEditor } from '@tiptap/react';
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { message } from '../host/client';
import { useProjectStore } from '../state/appStore';
import type { ProjectState } from '../state/store';
import { changeFormatEvent } from '../shell/FormatSelect';
import { EditorContextMenu } from './contextMenu/EditorContextMenu';
import { hiddenMenu, placeContextMenu, type MenuState } from './contextMenu/menuPlacement';
import { tryLoadScript } from './document/loadDocument';
import { toScriptDocument, toStoredJson, type ScriptDocument } from './document/storedJson';
import { appendSlices, sliceEnds } from './document/slicedLoad';
import { splitNotice, type BlockSplit } from './document/splitLongBlocks';
import { replaceDocument, sameContent, storedMatchesDocument } from './document/sync';
import { editorFontSize, spellcheckOn } from './editorSettings';
import { scriptExtensions, scriptSchema } from './extensions';
import { formatAt } from './formatAt';
import { relayoutPages } from './pagination/paginationPlugin';
import { useRevealRequests } from './revealBlock';
import { applyElementType } from './screenplayShortcuts/applyElementType';
import { paperGeometry, type PaperSize } from './standardPages/standardGeometry';
import { relayoutStandardPages, type StandardPageSettings } from './standardPages/standardPagesPlugin';
import { publishScriptEditor, withdrawScriptEditor } from './scriptEditorHandle';
import './ScriptEditor.css';
import './pagination/pagination.css';

export interface ScriptEditorProps {
  // The project's `scriptContent`: a stored document, markup, or null for the sample.
  initialContent: unknown;
  onUpdate(document: ScriptDocument): void;
  onFormatChange(type: string): void;
  // The project's Standard layout (its paper and scene numbers), or nothing for the Classic pages; read once, at the start.
  standard?: StandardPageSettings;
}

const selectFontSize = (state: ProjectState) => editorFontSize(state.globalSettings);
// Nothing listens for Tiptap's delete events, and their check replays each edit in a task queued before the frame.
// One object for every render: useEditor compares its options by identity and updates the whole view on a difference.
const coreExtensions = { delete: false } as const;

function tellSplit(split: BlockSplit | null): void {
  if (split) message(splitNotice(split)).catch((error) => console.error('Failed to show a message', error));
}
const selectSpellcheck = (state: ProjectState) => spellcheckOn(state.globalSettings);

function ScriptEditorBody({ initialContent, onUpdate, onFormatChange, standard }: ScriptEditorProps) {
  const fontSize = useProjectStore(selectFontSize);
  const spellcheck = useProjectStore(selectSpellcheck);
  const [menu, setMenu] = useState<MenuState>(hiddenMenu);
  // The Standard pages read the paper and scene numbers at each layout, so a change needs no new editor.
  const standardSettings = useRef(standard);
  standardSettings.current = standard;
  const [loaded] = useState(() => {
    const { doc, failed, split } = tryLoadScript(scriptSchema, initialContent);
    const pages = standard && { settings: () => standardSettings.current ?? standard };
    // A long script is made with its first slice; the others follow, one per frame.
    const stored = toStoredJson(doc);
    const blocks: unknown[] = (stored.content as unknown[] | undefined) ?? [];
    const ends = sliceEnds(doc.children);
    const content = ends.length > 1 ? { type: 'doc', content: blocks.slice(0, ends[0]) } : stored;
    const slices = ends.slice(1).map((sliceEnd, index) => blocks.slice(ends[index], sliceEnd));
    // Showing a script as it is stored is no edit: the project stays unchanged until the writer types.
    const unchanged = !failed && split === null && storedMatchesDocument(initialContent, doc, stored);
    return { value: initialContent, extensions: scriptExtensions(pages), content, slices, doc, failed, split, unchanged };
  });
  const lastReported = useRef<ScriptDocument | null>(null);
  const lastFormat = useRef<string | null>(null);
  // While slices are still coming in, the editor holds part of the script: the store keeps the whole script as it
  // was loaded, and the edits made meanwhile reach it once the last slice is in.
  const [loading, setLoading] = useState(loaded.slices.length > 0);
  const loadingRef = useRef(loading);
  const stopLoading = useRef<() => void>(() => {});

  const reportDocument = (doc: PMNode) => {
    const document = toScriptDocument(doc);
    lastReported.current = document;
    onUpdate(document);
  };
  const report = (editor: Editor) => {
    if (!loadingRef.current) reportDocument(editor.state.doc);
  };
  const reportFormat = (editor: Editor) => {
    const type = formatAt(editor.state.selection);
    if (type === lastFormat.current) return;
    lastFormat.current = type;
    onFormatChange(type);
  };

  // A new props object only when the setting changes, so the editor is updated in place, never recreated.
  const editorProps = useMemo(() => ({ attributes: { spellcheck: String(spellcheck) } }), [spellcheck]);

  const editor = useEditor({
    extensions: loaded.extensions,
    content: loaded.content as unknown as JSONContent,
    editorProps,
    enableCoreExtensions: coreExtensions,
    onCreate: ({ editor }) => {
      // A stored script that could not be read stays in the project as it was until the user edits,
      // so saving does not replace it with the empty document shown.
      // A script still coming in is reported whole at once (split where it was too long), as it was loaded.
      if (!loaded.failed && !loaded.unchanged) {
        if (loadingRef.current) reportDocument(loaded.doc);
        else report(editor);
      }
      reportFormat(editor);
      tellSplit(loaded.split);
    },
    onUpdate: ({ editor }) => report(editor),
    onTransaction: ({ editor, transaction }) => {
      if (transaction.docChanged || transaction.selectionSet) reportFormat(editor);
    },
  });

  useEffect(() => {
    if (!editor || loaded.slices.length === 0) return;
    const stop = appendSlices(editor, loaded.slices, () => {
      loadingRef.current = false;
      setLoading(false);
      // The store holds the script as loaded already: only edits made while the slices came in are news to it.
      if (!editor.isDestroyed && !sameContent(editor.state.doc, loaded.doc)) report(editor);
    });
    stopLoading.current = () => {
      stop();
      loadingRef.current = false;
      setLoading(false);
    };
    return stop;
  }, [editor, loaded]);

  // A block asked for while the script is still coming in may be in a slice not yet there.
  useRevealRequests(loading ? null : editor);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    if (initialContent === lastReported.current) return;
    // Before the first report the store still holds what the editor was built from.
    if (lastReported.current === null && initialContent === loaded.value) return;
    if (storedMatchesDocument(initialContent, editor.state.doc)) return;
    stopLoading.current();
    const { doc, split } = tryLoadScript(editor.schema, initialContent);
    replaceDocument(editor.view, doc);
    tellSplit(split);
  }, [editor, initialContent, loaded]);

  // Before the frame is drawn, so the text never shows in the new size on the old pages.
  const laidOutFontSize = useRef(fontSize);
  useLayoutEffect(() => {
    if (!editor || editor.isDestroyed || laidOutFontSize.current === fontSize) return;
    laidOutFontSize.current = fontSize;
    relayoutPages(editor.view);
  }, [editor, fontSize]);

  const paper: PaperSize | undefined = standard?.paper;
  const sceneNumbers = standard?.sceneNumbers;
  const headingSpacing = standard?.headingSpacing;
  const autoContd = standard?.autoContd;
  const laidOutStandard = useRef({ paper, sceneNumbers, headingSpacing, autoContd });
  useEffect(() => {
    const last = laidOutStandard.current;
    if (!editor || editor.isDestroyed) return;
    const same = last.paper === paper && last.sceneNumbers === sceneNumbers && last.headingSpacing === headingSpacing;
    if (same && last.autoContd === autoContd) return;
    laidOutStandard.current = { paper, sceneNumbers, headingSpacing, autoContd };
    relayoutStandardPages(editor.view);
  }, [editor, paper, sceneNumbers, headingSpacing, autoContd]);

  useEffect(() => {
    if (!editor) return;
    publishScriptEditor(editor);
    return () => withdrawScriptEditor(editor);
  }, [editor]);

  useEffect(() => {
    if (!editor) return;
    const changeFormat = (event: Event) => applyElementType(editor, (event as CustomEvent<unknown>).detail);
    window.addEventListener(changeFormatEvent, changeFormat);
    return () => window.removeEventListener(changeFormatEvent, changeFormat);
  }, [editor]);

  useEffect(() => {
    // Only a primary click closes it: the secondary press that opened the menu may also report a click.
    const close = (event: globalThis.MouseEvent) => {
      if (event.button === 0) setMenu((current) => (current.visible ? hiddenMenu : current));
    };
    window.addEventListener('click', close);
    return () => window.removeEventListener('click', close);
  }, []);

  const openMenu = (event: MouseEvent) => {
    event.preventDefault();
    setMenu(placeContextMenu(event.clientX, event.clientY, window.innerWidth, window.innerHeight));
  };

  const style = { '--script-font-size': `${fontSize}px` } as CSSProperties;
  if (paper) style.width = paperGeometry(paper).width;
  return (
    <div
      className={paper ? 'script-editor standard' : 'script-editor'}
      style={style}
      onContextMenu={openMenu}
      data-loading={loading || undefined}
    >
      <EditorContent editor={editor} />
      {/* In the body: the view may scale the editor, and a fixed menu inside a transform would scale and move with it. */}
      {menu.visible && editor && createPortal(
        <EditorContextMenu editor={editor} x={menu.x} y={menu.y} onClose={() => setMenu(hiddenMenu)} />,
        document.body,
      )}
    </div>
  );
}

// The element under the cursor re-renders the application around the editor; the editor renders only for its own props.
export const ScriptEditor = memo(ScriptEditorBody);
