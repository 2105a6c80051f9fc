import { describe, expect, it } from 'vitest';
import { addTask, checklistProgress, deleteTask, insertTask, newTask, updateTask } from './checklists';

describe('checklistProgress', () => {
  const task = (completed: unknown) => ({ id: String(Math.random()), text: '', completed });
  it.each([
    ['no tasks', { id: 'c', items: [] }, 'Empty'],
    ['no items field', { id: 'c' }, 'Empty'],
    ['items that are not a list', { id: 'c', items: { 0: task(true) } }, 'Empty'],
    ['none done', { id: 'c', items: [task(false), task(false), task(false)] }, '0 / 3 completed'],
    ['two of five done, empty texts counted', { id: 'c', items: [task(true), task(false), task(true), task(false), task(false)] }, '2 / 5 completed'],
    ['all done', { id: 'c', items: [task(true)] }, '1 / 1 completed'],
    ['only true counts as done', { id: 'c', items: [task('yes'), task(1), task(true)] }, '1 / 3 completed'],
    ['entries that are not tasks are not counted', { id: 'c', items: [null, 5, task(true)] }, '1 / 1 completed'],
  ])('%s: %s', (_, checklist, text) => {
    expect(checklistProgress(checklist)).toBe(text);
  });
});

describe('task changes rebuild only the affected checklist and task list', () => {
  const t1 = { id: 't1', text: 'Scout', completed: false };
  const t2 = { id: 't2', text: 'Permit', completed: true, fromLaterVersion: 1 };
  const first = { id: 'c1', title: 'Pre', items: [t1, t2] };
  const second = { id: 'c2', title: 'Post', items: [{ id: 't1', text: 'Same task id elsewhere', completed: false }] };
  const checklists = [first, second];

  it.each([
    { name: 'add', run: () => addTask(checklists, 'c1', newTask('t3')), items: [t1, t2, { id: 't3', text: '', completed: false }], kept: [0, 1] },
    { name: 'insert between', run: () => insertTask(checklists, 'c1', 1, newTask('t3')), items: [t1, { id: 't3', text: '', completed: false }, t2], kept: [0, 1] },
    { name: 'tick', run: () => updateTask(checklists, 'c1', 't1', { completed: true }), items: [{ ...t1, completed: true }, t2], kept: [1] },
    { name: 'edit text', run: () => updateTask(checklists, 'c1', 't2', { text: 'Permits' }), items: [t1, { ...t2, text: 'Permits' }], kept: [0] },
    { name: 'delete', run: () => deleteTask(checklists, 'c1', 't1'), items: [t2], kept: [] },
  ])('$name', ({ run, items, kept }) => {
    const next = run();
    expect(next[0]).toEqual({ ...first, items });
    expect(next[1]).toBe(second); // the other checklist and its tasks are untouched
    const nextItems = (next[0] as typeof first).items;
    expect(nextItems).not.toBe(first.items);
    for (const index of kept) expect(nextItems).toContain(first.items[index]);
    expect(first.items).toEqual([t1, t2]); // nothing changed in place
  });

  it.each([
    ['an unknown checklist', () => addTask(checklists, 'nope', newTask('t9'))],
    ['an unknown task', () => updateTask(checklists, 'c1', 'nope', { completed: true })],
    ['deleting an unknown task', () => deleteTask(checklists, 'c2', 't2')],
  ])('%s returns the very same list', (_, run) => {
    expect(run()).toBe(checklists);
  });

  it('gives a checklist without a list of items its first task', () => {
    const bare = { id: 'c', title: 'Old', items: 'none' };
    expect(addTask([bare], 'c', newTask('t'))).toEqual([{ id: 'c', title: 'Old', items: [{ id: 't', text: '', completed: false }] }]);
  });
});
