// The "script" view: the title page sheet above the screenplay editor, drawn at the view's zoom.
import { useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { painted, showBusy } from '../shell/BusyNotice';
import { projectStore, useProjectStore } from '../state/appStore';
import { pageSettingsOf } from '../state/pageLayout';
import type { ProjectState } from '../state/store';
import type { ScriptDocument } from './document/storedJson';
import { scriptZoom } from './editorSettings';
import { FindBar } from './findReplace/FindBar';
import { pageSettings } from './pagination/pageSettings';
import { ScriptEditor } from './ScriptEditor';
import { useScriptEditor } from './scriptEditorHandle';
import { ScriptViewHandlersContext, type ScriptViewHandlers } from './scriptViewHandlers';
import { paperGeometry } from './standardPages/standardGeometry';
import type { StandardPageSettings } from './standardPages/standardPagesPlugin';
import { effectiveScale, zoomCommand, zoomIn, zoomOut } from './scriptZoom';
import { TitlePage } from './titlePage/TitlePage';
import './ScriptView.css';

// Calls `changed` whenever the element's size changes; nothing where the engine cannot observe sizes.
function observeSize(element: Element, changed: () => void): () => void {
  if (typeof ResizeObserver !== 'function') return () => {};
  const observer = new ResizeObserver(changed);
  observer.observe(element);
  return () => observer.disconnect();
}

const selectScriptContent = (state: ProjectState) => state.projectData.scriptContent;

interface StoredScriptEditorProps extends ScriptViewHandlers {
  standard: StandardPageSettings | undefined;
}

// A script whose editor takes more than a moment to build: tens of thousands of blocks, or megabytes of text.
function isLargeScript(content: unknown): boolean {
  const blocks = (content as { content?: unknown } | null)?.content;
  if (typeof content === 'string') return content.length > 1_000_000;
  if (!Array.isArray(blocks)) return false;
  if (blocks.length > 5_000) return true;
  let length = 0;
  for (const block of blocks as Array<{ content?: Array<{ text?: unknown }> }>) {
    for (const child of block?.content ?? []) if (typeof child?.text === 'string') length += child.text.length;
    if (length > 1_000_000) return true;
  }
  return false;
}

// The editor fed from the store without a subscription that renders on every keystroke: the editor's own
// reports come back unchanged, so only a script that something else put there (an opened project, an undo
// of a replace) renders it again.
function StoredScriptEditor({ standard, onUpdate, onFormatChange }: StoredScriptEditorProps) {
  const [content, setContent] = useState(() => selectScriptContent(projectStore.getState()));
  const reported = useRef<unknown>(content);
  useEffect(() => {
    const follow = (next: unknown) => {
      if (next === reported.current) return;
      reported.current = next;
      setContent(next);
    };
    follow(selectScriptContent(projectStore.getState()));
    return projectStore.subscribe((state) => follow(selectScriptContent(state)));
  }, []);
  const report = useCallback(
    (document: ScriptDocument) => {
      reported.current = document;
      onUpdate(document);
    },
    [onUpdate],
  );
  // Building the editor of a large script holds the page for a while: a notice is painted first.
  const [ready, setReady] = useState(() => !isLargeScript(content));
  useEffect(() => {
    if (ready) return;
    const hide = showBusy('Preparing the script…');
    let live = true;
    void painted().then(() => live && setReady(true));
    return () => {
      live = false;
      hide();
    };
  }, [ready]);
  if (!ready) return null;
  return <ScriptEditor initialContent={content} onUpdate={report} onFormatChange={onFormatChange} standard={standard} />;
}
const selectZoom = (state: ProjectState) => scriptZoom(state.globalSettings);
// The project's page layout, as primitives, so that the view renders again only when one of them changes.
const selectStandard = (state: ProjectState) => pageSettingsOf(state.projectData.metadata).pageLayout === 'standard';
const selectPaper = (state: ProjectState) => pageSettingsOf(state.projectData.metadata).paperSize;
const selectSceneNumbers = (state: ProjectState) => pageSettingsOf(state.projectData.metadata).sceneNumbers;
const selectHeadingSpacing = (state: ProjectState) => pageSettingsOf(state.projectData.metadata).headingSpacing;
const selectAutoContd = (state: ProjectState) => pageSettingsOf(state.projectData.metadata).autoContd;

export function ScriptView() {
  const zoom = useProjectStore(selectZoom);
  const isStandard = useProjectStore(selectStandard);
  const paper = useProjectStore(selectPaper);
  const sceneNumbers = useProjectStore(selectSceneNumbers);
  const headingSpacing = useProjectStore(selectHeadingSpacing);
  const autoContd = useProjectStore(selectAutoContd);
  const standard: StandardPageSettings | undefined = useMemo(
    () => (isStandard ? { paper, sceneNumbers, headingSpacing, autoContd } : undefined),
    [isStandard, paper, sceneNumbers, headingSpacing, autoContd],
  );
  const pageWidth = standard ? paperGeometry(standard.paper).width : pageSettings.pageWidth;
  const setGlobalSettings = useProjectStore((s) => s.setGlobalSettings);
  const { onUpdate, onFormatChange } = useContext(ScriptViewHandlersContext);
  const editor = useScriptEditor();
  const view = useRef<HTMLDivElement>(null);
  const frame = useRef<HTMLDivElement>(null);
  const sheets = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const scale = effectiveScale(zoom, width, pageWidth);

  useLayoutEffect(() => {
    const element = view.current!;
    setWidth(element.clientWidth);
    return observeSize(element, () => setWidth(element.clientWidth));
  }, []);

  // A transform leaves the layout as it is (the pages wrap the same at every zoom), so the frame around the
  // scaled sheets takes their scaled size, following their height as the script grows.
  useLayoutEffect(() => {
    const inner = sheets.current!;
    const fit = () => {
      frame.current!.style.height = `${inner.offsetHeight * scale}px`;
    };
    fit();
    return observeSize(inner, fit);
  }, [scale]);

  // The same part of the script stays in sight when the scale changes.
  const drawnScale = useRef(scale);
  useLayoutEffect(() => {
    const scroller = view.current!.parentElement;
    if (scroller && drawnScale.current !== scale) scroller.scrollTop *= scale / drawnScale.current;
    drawnScale.current = scale;
  }, [scale]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const command = zoomCommand(event);
      if (!command || event.defaultPrevented) return;
      event.preventDefault();
      const next = command === 'in' ? zoomIn(zoom) : command === 'out' ? zoomOut(scale) : 1;
      setGlobalSettings({ scriptZoom: next });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [zoom, scale, setGlobalSettings]);

  const frameStyle: CSSProperties = { width: pageWidth * scale };
  const sheetsStyle = { width: pageWidth, transform: scale === 1 ? undefined : `scale(${scale})` } as CSSProperties & Record<string, unknown>;
  if (standard) {
    const { width: paperWidth, height: paperHeight } = paperGeometry(standard.paper);
    Object.assign(sheetsStyle, { '--paper-width': `${paperWidth}px`, '--paper-height': `${paperHeight}px` });
  }
  return (
    <div className="script-view" ref={view}>
      <div className="find-bar-anchor">{editor && <FindBar editor={editor} />}</div>
      <div className="script-view-frame" ref={frame} style={frameStyle}>
        <div className={standard ? 'script-view-sheets standard' : 'script-view-sheets'} ref={sheets} style={sheetsStyle} data-scale={scale}>
          <TitlePage />
          {/* A new layout is a new editor: the two draw their pages by different plugins. */}
          <StoredScriptEditor
            key={standard ? 'standard' : 'classic'}
            onUpdate={onUpdate}
            onFormatChange={onFormatChange}
            standard={standard}
          />
        </div>
      </div>
      <div className="script-view-zoom" title="Zoom: Ctrl+plus, Ctrl+minus, Ctrl+0 for 100 %">
        {Math.round(scale * 100)}%
      </div>
    </div>
  );
}
