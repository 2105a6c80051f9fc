// The scene navigator: every scene of the script beside it, with its number, page and length; the scene
// holding the cursor is marked, a click goes to a scene, dragging a row moves the scene in the script.
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { X } from 'lucide-react';
import { memo, useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { breakdownPayloadWithScript } from '../../export/exportPayload';
import { storedJsonText } from '../document/storedJson';
import * as host from '../../host/client';
import { formatEighths, type Scene } from '../../host/sceneModel';
import { projectStore, useProjectStore } from '../../state/appStore';
import { useScriptEditor } from '../scriptEditorHandle';
import { moveScene } from './moveScene';
import { filterScenes, outlineOf, sameRows, sceneIndexAt, type OutlineScene } from './sceneOutline';
import { SceneModelTracker } from './sceneModelTracker';
import { isNavigatorShortcut, navigatorOpen } from './navigatorSettings';
import './SceneNavigator.css';

// A press that moves further than this is a drag, not a click.
const dragThreshold = 4;

interface Row {
  scene: OutlineScene;
  model: Scene | undefined;
}

// What a row shows of the host's scene: each answer brings new objects, mostly with the same figures.
const sameFigures = (a: Scene | undefined, b: Scene | undefined) =>
  a === b || (a !== undefined && b !== undefined && a.page === b.page && a.eighths === b.eighths);

// The rows that did not change are the previous objects, so typing in one heading, or an answer that moves one
// scene's figures, draws one row again.
function rowsOf(outline: readonly OutlineScene[], tracker: SceneModelTracker, previous: readonly Row[]): Row[] {
  return outline.map((scene, index) => {
    const model = tracker.sceneAt(scene.pos);
    const before = previous[index];
    if (before && sameFigures(before.model, model) && sameRows([before.scene], [scene])) return before;
    return { scene, model };
  });
}

interface RowProps {
  row: Row;
  index: number;
  current: boolean;
  dropBefore: boolean;
  dropAfter: boolean;
  dragged: boolean;
  onPress(index: number, event: ReactPointerEvent): void;
  onOpen(index: number): void;
}

const SceneRow = memo(function SceneRow({ row, index, current, dropBefore, dropAfter, dragged, onPress, onOpen }: RowProps) {
  const { scene, model } = row;
  const classes = ['scene-row'];
  if (current) classes.push('current');
  if (dropBefore) classes.push('drop-before');
  if (dropAfter) classes.push('drop-after');
  if (dragged) classes.push('dragged');
  return (
    <div className={classes.join(' ')} data-index={index} role="button" tabIndex={0} aria-current={current || undefined}
      onPointerDown={(event) => onPress(index, event)} onKeyDown={(event) => event.key === 'Enter' && onOpen(index)}>
      <span className="scene-row-number">{scene.number}</span>
      <div className="scene-row-text">
        <div className="scene-row-heading">{scene.heading || 'Untitled scene'}</div>
        {scene.synopsis && <div className="scene-row-synopsis">{scene.synopsis}</div>}
      </div>
      <div className="scene-row-figures">
        <span className="scene-row-page" title={model ? `Starts on page ${model.page}` : 'Not laid out yet'}>
          {model ? `p. ${model.page}` : 'p. –'}
        </span>
        <span className="scene-row-eighths" title="Length in eighths of a page">{model ? formatEighths(model.eighths) : ''}</span>
      </div>
    </div>
  );
});

interface Drag {
  from: number;
  startY: number;
  moved: boolean;
  gap: number | null;
}

// The gap the pointer points at: before the first listed row whose middle is below it, else after the last one.
function gapAt(list: HTMLElement, y: number, total: number): number {
  const rows = list.querySelectorAll<HTMLElement>('.scene-row');
  for (const row of rows) {
    const box = row.getBoundingClientRect();
    if (y < box.top + box.height / 2) return Number(row.dataset.index);
  }
  const last = rows[rows.length - 1];
  return last ? Number(last.dataset.index) + 1 : total;
}

function goToScene(editor: Editor, pos: number): void {
  editor.chain().focus().setTextSelection(pos + 1).run();
  const heading = editor.view.nodeDOM(pos);
  if (heading instanceof HTMLElement) heading.scrollIntoView({ block: 'start' });
}

export function SceneNavigator() {
  const editor = useScriptEditor();
  const setGlobalSettings = useProjectStore((s) => s.setGlobalSettings);
  const [rows, setRows] = useState<Row[]>([]);
  const [current, setCurrent] = useState(-1);
  const [filter, setFilter] = useState('');
  const [drag, setDrag] = useState<Drag | null>(null);
  const outline = useRef<OutlineScene[]>([]);
  // Answers drawn so far, on the panel for benchmarks and tests to wait on.
  const drawn = useRef(0);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!editor || editor.isDestroyed) {
      setRows([]);
      return;
    }
    const tracker = new SceneModelTracker();
    // One question at a time, asked as soon as the script changes; edits made meanwhile are asked about next.
    let asking = false;
    let again = false;
    let live = true;

    const redraw = () => setRows((previous) => rowsOf(outline.current, tracker, previous));
    const ask = () => {
      if (asking) {
        again = true;
        return;
      }
      asking = true;
      const token = tracker.sent(editor.state.doc);
      // From the editor's document: each block's JSON text is kept between edits, so a keystroke writes one block.
      const { projectData } = projectStore.getState();
      host.sceneModel(breakdownPayloadWithScript(projectData, storedJsonText(editor.state.doc))).then(
        (model) => {
          if (!live || !tracker.answered(token, model)) return;
          redraw();
          drawn.current += 1;
        },
        (error: unknown) => {
          tracker.failed(token);
          if (live) console.error('Failed to read the scenes', error);
        },
      ).finally(() => {
        asking = false;
        if (again && live) {
          again = false;
          ask();
        }
      });
    };
    const follow = (selectionOnly: boolean) => {
      if (!selectionOnly) {
        const next = outlineOf(editor.state.doc);
        const changed = !sameRows(outline.current, next);
        outline.current = next;
        if (changed) redraw();
      }
      setCurrent(sceneIndexAt(outline.current, editor.state.selection.from));
    };
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (transaction.docChanged) {
        tracker.changed(transaction.mapping);
        ask();
        follow(false);
      } else if (transaction.selectionSet) follow(true);
    };

    outline.current = outlineOf(editor.state.doc);
    follow(false);
    redraw();
    ask();
    editor.on('transaction', onTransaction);
    return () => {
      live = false;
      editor.off('transaction', onTransaction);
    };
  }, [editor]);

  const open = useCallback(
    (index: number) => {
      const scene = outline.current[index];
      if (editor && !editor.isDestroyed && scene) goToScene(editor, scene.pos);
    },
    [editor],
  );

  const press = useCallback((index: number, event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    setDrag({ from: index, startY: event.clientY, moved: false, gap: null });
  }, []);

  // While a row is held, the window follows the pointer: the list may scroll under it near its edges.
  useEffect(() => {
    if (!drag) return;
    const move = (event: PointerEvent) => {
      const element = list.current;
      if (!element) return;
      if (!drag.moved && Math.abs(event.clientY - drag.startY) < dragThreshold) return;
      const box = element.getBoundingClientRect();
      if (event.clientY < box.top + 24) element.scrollTop -= 12;
      else if (event.clientY > box.bottom - 24) element.scrollTop += 12;
      const gap = gapAt(element, event.clientY, outline.current.length);
      if (!drag.moved || gap !== drag.gap) setDrag({ ...drag, moved: true, gap });
    };
    const release = () => {
      setDrag(null);
      if (!editor || editor.isDestroyed) return;
      if (!drag.moved) return open(drag.from);
      if (drag.gap !== null && moveScene(drag.from, drag.gap)(editor.state, editor.view.dispatch)) {
        const scene = outline.current[drag.gap > drag.from ? drag.gap - 1 : drag.gap];
        if (scene) goToScene(editor, scene.pos);
      }
    };
    const cancel = (event: KeyboardEvent) => event.key === 'Escape' && setDrag(null);
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', release);
    window.addEventListener('keydown', cancel);
    return () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', release);
      window.removeEventListener('keydown', cancel);
    };
  }, [drag, editor, open]);

  // The current scene stays in sight in the list as the cursor moves through the script.
  useEffect(() => {
    const row = list.current?.querySelector<HTMLElement>(`.scene-row[data-index="${current}"]`);
    row?.scrollIntoView({ block: 'nearest' });
  }, [current]);

  const shown = filter ? filterScenes(rows.map((row) => row.scene), filter) : rows.map((_, index) => index);
  const gap = drag?.moved ? drag.gap : null;
  const lastShown = shown[shown.length - 1];
  return (
    <aside className="scene-navigator" aria-label="Scene navigator" data-models-drawn={drawn.current}>
      <header className="scene-navigator-header">
        <h2>Scenes <span className="scene-navigator-count">{rows.length}</span></h2>
        <button className="icon-button" title="Close the scene navigator (Ctrl+Shift+O)" aria-label="Close Scene Navigator"
          onClick={() => setGlobalSettings({ sceneNavigatorOpen: false })}>
          <X size={16} />
        </button>
      </header>
      <input dir="auto" className="scene-navigator-filter" type="search" placeholder="Filter scenes" aria-label="Filter scenes"
        value={filter} onChange={(event) => setFilter(event.target.value)} spellCheck={false} />
      <div className={drag?.moved ? 'scene-navigator-rows dragging' : 'scene-navigator-rows'} ref={list}>
        {shown.length === 0 && (
          <div className="scene-navigator-empty">{rows.length === 0 ? 'No scene headings yet.' : 'No scene matches the filter.'}</div>
        )}
        {shown.map((index) => (
          <SceneRow key={index} row={rows[index]!} index={index} current={index === current} dragged={drag?.moved === true && drag.from === index}
            dropBefore={gap === index} dropAfter={gap !== null && gap > index && index === lastShown} onPress={press} onOpen={open} />
        ))}
      </div>
    </aside>
  );
}

