// Named to-do lists for the production, each an ordered list of tasks to tick off.
import { Check, Plus, SquareCheckBig, Trash2 } from 'lucide-react';
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, findById, isRecord, rowKeys, textOf } from '../shared/collection';
import { appendRecords, changeCollection, deleteRecord, updateRecord } from '../shared/collectionStore';
import { ListDetailLayout, ListRow } from '../shared/ListDetailLayout';
import { newRecordId } from '../shared/recordId';
import { checklistProgress, deleteTask, insertTask, isDone, newChecklist, newTask, tasksOf, updateTask } from './checklists';
import './ChecklistsView.css';

const selectChecklists = (s: ProjectState) => collectionOf(s.projectData, 'checklists');

// Selection is boxed so that a checklist whose stored id is null can still be selected.
type Selection = { id: unknown } | null;

function addTaskAt(checklistId: unknown, index: number) {
  changeCollection(projectStore, 'checklists', (checklists) =>
    insertTask(checklists, checklistId, index, newTask(newRecordId(tasksOf(findById(checklists, checklistId))))));
}

function changeTask(checklistId: unknown, taskId: unknown, changes: Record<string, unknown>) {
  changeCollection(projectStore, 'checklists', (checklists) => updateTask(checklists, checklistId, taskId, changes));
}

function removeTask(checklistId: unknown, taskId: unknown) {
  changeCollection(projectStore, 'checklists', (checklists) => deleteTask(checklists, checklistId, taskId));
}

const ChecklistRow = memo(function ChecklistRow(
  { record, selected, onSelect }: { record: ProjectRecord; selected: boolean; onSelect(id: unknown): void },
) {
  return (
    <ListRow selected={selected} title={textOf(record, 'title')} subtitle={checklistProgress(record)}
      leading={<SquareCheckBig size={16} className="checklist-row-icon" />} onClick={() => onSelect(record.id)} />
  );
});

interface TaskKeys {
  // Enter: a new task below this one.
  onEnter(index: number): void;
  // Backspace in an empty task: the task goes.
  onRemoveEmpty(index: number, taskId: unknown): void;
}

const TaskRow = memo(function TaskRow(
  { checklistId, task, index, keys }: { checklistId: unknown; task: ProjectRecord; index: number; keys: TaskKeys },
) {
  const done = isDone(task);
  const text = textOf(task, 'text');
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      keys.onEnter(index);
    } else if (event.key === 'Backspace' && text === '') {
      event.preventDefault();
      keys.onRemoveEmpty(index, task.id);
    }
  };
  return (
    <div className="checklist-task">
      <button className={`checklist-tick${done ? ' done' : ''}`} role="checkbox" aria-checked={done} aria-label="Completed"
        onClick={() => changeTask(checklistId, task.id, { completed: !done })}>
        {done && <Check size={16} strokeWidth={3} />}
      </button>
      <input dir="auto" className={`checklist-task-text${done ? ' done' : ''}`} type="text" placeholder="Task description..."
        data-task-index={index} value={text} onKeyDown={onKeyDown}
        onChange={(e) => changeTask(checklistId, task.id, { text: e.target.value })} />
      <button className="checklist-task-delete" aria-label="Delete task" onClick={() => removeTask(checklistId, task.id)}>
        <Trash2 size={16} />
      </button>
    </div>
  );
});

function ChecklistDetail({ checklist, onDelete }: { checklist: ProjectRecord; onDelete(): void }) {
  const { id } = checklist;
  const tasks = tasksOf(checklist);
  const keys = rowKeys(tasks);
  const column = useRef<HTMLDivElement>(null);
  // The row whose field takes the focus once the task list it was asked for has been drawn.
  const focusRequest = useRef<number | 'add' | null>(null);

  useLayoutEffect(() => {
    const request = focusRequest.current;
    if (request === null) return;
    focusRequest.current = null;
    const target = request === 'add'
      ? column.current?.querySelector<HTMLElement>('.checklist-add-task')
      : column.current?.querySelector<HTMLInputElement>(`.checklist-task-text[data-task-index="${request}"]`);
    target?.focus();
    if (target instanceof HTMLInputElement) target.setSelectionRange(target.value.length, target.value.length);
  }, [tasks]);

  const addAt = useCallback((index: number) => {
    focusRequest.current = index;
    addTaskAt(id, index);
  }, [id]);
  const taskKeys = useMemo<TaskKeys>(() => ({
    onEnter: (index) => addAt(index + 1),
    onRemoveEmpty: (index, taskId) => {
      // The task above, else the one that moves up into this place, else the add button.
      const current = tasksOf(findById(collectionOf(projectStore.getState().projectData, 'checklists'), id));
      let above = index - 1;
      while (above >= 0 && !isRecord(current[above])) above -= 1;
      const below = current.findIndex((task, at) => at > index && isRecord(task));
      focusRequest.current = above >= 0 ? above : below >= 0 ? below - 1 : 'add';
      removeTask(id, taskId);
    },
  }), [id, addAt]);

  return (
    <>
      <div className="checklist-title-row">
        <input dir="auto" className="checklist-title" type="text" placeholder="Checklist Title" value={textOf(checklist, 'title')}
          onChange={(e) => updateRecord(projectStore, 'checklists', id, { title: e.target.value })} />
        <button className="checklist-delete" title="Delete Checklist" onClick={onDelete}>
          <Trash2 size={20} />
        </button>
      </div>
      <div className="checklist-tasks" ref={column}>
        {tasks.map((task, index) =>
          (isRecord(task) ? <TaskRow key={keys[index]} checklistId={id} task={task} index={index} keys={taskKeys} /> : null))}
        <button className="checklist-add-task" onClick={() => addAt(tasks.length)}>
          <Plus size={16} />
          Add Task
        </button>
      </div>
    </>
  );
}

export function ChecklistsView() {
  const checklists = useProjectStore(selectChecklists);
  const [selection, setSelection] = useState<Selection>(null);
  const select = useCallback((id: unknown) => setSelection({ id }), []);

  const add = () => {
    const id = newRecordId(collectionOf(projectStore.getState().projectData, 'checklists'));
    appendRecords(projectStore, 'checklists', [newChecklist(id)]);
    setSelection({ id });
  };
  const remove = () => {
    if (!selection || !window.confirm('Delete this checklist?')) return;
    deleteRecord(projectStore, 'checklists', selection.id);
    setSelection(null);
  };

  const selectedIndex = selection ? checklists.findIndex((r) => isRecord(r) && r.id === selection.id) : -1;
  const selected = checklists[selectedIndex];
  const keys = rowKeys(checklists);
  const rows = checklists.map((record, index) =>
    isRecord(record) ? <ChecklistRow key={keys[index]} record={record} selected={index === selectedIndex} onSelect={select} /> : null,
  );

  return (
    <ListDetailLayout heading="Checklists" onAdd={add} isEmpty={!checklists.some(isRecord)} emptyText="No checklists yet."
      list={rows} noSelectionText="Select a checklist or create a new one."
      detail={selected === undefined ? null : <ChecklistDetail checklist={selected} onDelete={remove} />} />
  );
}
