// Checklists and their tasks; every change rebuilds only the checklist and the task list it touches.
import type { ProjectRecord } from '../../state/types';
import { deleteById, findById, isRecord, updateById } from '../shared/collection';

export function newChecklist(id: string): ProjectRecord {
  return { id, title: 'New Checklist', items: [] };
}

export function newTask(id: string): ProjectRecord {
  return { id, text: '', completed: false };
}

// Tasks of a checklist from a file without a list of items count as none.
export function tasksOf(checklist: unknown): readonly unknown[] {
  const items = isRecord(checklist) ? checklist.items : undefined;
  return Array.isArray(items) ? items : [];
}

export function isDone(task: unknown): boolean {
  return isRecord(task) && task.completed === true;
}

export function checklistProgress(checklist: unknown): string {
  const tasks = tasksOf(checklist).filter(isRecord);
  if (tasks.length === 0) return 'Empty';
  return `${tasks.filter(isDone).length} / ${tasks.length} completed`;
}

type Checklists = readonly unknown[];

// Applies `change` to the tasks of one checklist; an unchanged task list leaves the checklists as they were.
function changeTasks(checklists: Checklists, checklistId: unknown, change: (tasks: readonly unknown[]) => readonly unknown[]): Checklists {
  const checklist = findById(checklists, checklistId);
  if (checklist === undefined) return checklists;
  const tasks = tasksOf(checklist);
  const next = change(tasks);
  return next === tasks ? checklists : updateById(checklists, checklistId, { items: next });
}

export function addTask(checklists: Checklists, checklistId: unknown, task: ProjectRecord): Checklists {
  return changeTasks(checklists, checklistId, (tasks) => [...tasks, task]);
}

// Puts `task` at position `index` of the checklist's tasks (at the end when `index` is past it).
export function insertTask(checklists: Checklists, checklistId: unknown, index: number, task: ProjectRecord): Checklists {
  return changeTasks(checklists, checklistId, (tasks) => [...tasks.slice(0, index), task, ...tasks.slice(index)]);
}

export function updateTask(checklists: Checklists, checklistId: unknown, taskId: unknown, changes: Record<string, unknown>): Checklists {
  return changeTasks(checklists, checklistId, (tasks) => updateById(tasks, taskId, changes));
}

export function deleteTask(checklists: Checklists, checklistId: unknown, taskId: unknown): Checklists {
  return changeTasks(checklists, checklistId, (tasks) => deleteById(tasks, taskId));
}
