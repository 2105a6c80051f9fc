// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import type { ProjectData } from '../../state/types';
import { ChecklistsView } from './ChecklistsView';

const state = () => projectStore.getState();
const load = (changes: Partial<ProjectData> = {}) => act(() => state().setProjectData({ ...defaultProjectData(), ...changes }));
const rows = () => Array.from(document.querySelectorAll('.list-row'));
const subLine = (index: number) => rows()[index]?.querySelector('.list-row-subtitle')?.textContent;
const taskFields = () => screen.queryAllByPlaceholderText('Task description...') as HTMLInputElement[];
const ticks = () => screen.getAllByRole('checkbox');

beforeEach(() => load());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ChecklistsView', () => {
  it('adds a selected "New Checklist" reading "Empty", then tasks that are empty, counted and take the focus', () => {
    render(<ChecklistsView />);
    expect(screen.getByText('No checklists yet.')).toBeTruthy();
    expect(screen.getByText('Select a checklist or create a new one.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(state().projectData.checklists).toEqual([{ id: expect.stringMatching(/^\d{13}$/), title: 'New Checklist', items: [] }]);
    expect(subLine(0)).toBe('Empty');
    expect((screen.getByPlaceholderText('Checklist Title') as HTMLInputElement).value).toBe('New Checklist');

    for (let i = 0; i < 3; i += 1) {
      fireEvent.click(screen.getByRole('button', { name: 'Add Task' }));
      expect(document.activeElement).toBe(taskFields()[i]);
    }
    const tasks = state().projectData.checklists[0]?.items as { id: string }[];
    expect(tasks).toEqual(Array(3).fill({ id: expect.stringMatching(/^\d{13}$/), text: '', completed: false }));
    expect(new Set(tasks.map((t) => t.id)).size).toBe(3);
    expect(taskFields().map((f) => f.value)).toEqual(['', '', '']);
    expect(subLine(0)).toBe('0 / 3 completed');
  });

  it('ticks and unticks a task, striking its text through, and edits and deletes tasks at once', () => {
    const items = [{ id: 't1', text: 'Scout', completed: false }, { id: 't2', text: 'Permit', completed: false }];
    load({ checklists: [{ id: 'c', title: 'Prep', items }] });
    render(<ChecklistsView />);
    fireEvent.click(rows()[0]!);

    fireEvent.click(ticks()[1]!);
    expect(subLine(0)).toBe('1 / 2 completed');
    expect(ticks()[1]?.getAttribute('aria-checked')).toBe('true');
    expect(ticks()[1]?.classList.contains('done')).toBe(true);
    expect(ticks()[1]?.querySelector('svg')).not.toBeNull();
    expect(taskFields()[1]?.classList.contains('done')).toBe(true);
    expect(taskFields()[0]?.classList.contains('done')).toBe(false);
    fireEvent.click(ticks()[1]!);
    expect(subLine(0)).toBe('0 / 2 completed');

    fireEvent.change(taskFields()[0]!, { target: { value: 'Scout pier' } });
    const confirm = vi.spyOn(window, 'confirm');
    fireEvent.click(screen.getAllByRole('button', { name: 'Delete task' })[1]!);
    expect(confirm).not.toHaveBeenCalled();
    expect(state().projectData.checklists[0]?.items).toEqual([{ id: 't1', text: 'Scout pier', completed: false }]);
  });

  it('deletes a checklist with its tasks only after "Delete this checklist?"', () => {
    const other = { id: 'k', title: 'Keep', items: [{ id: 't', text: 'x', completed: true }] };
    load({ checklists: [{ id: 'c', title: 'Prep', items: [{ id: 't', text: 'y', completed: false }] }, other] });
    render(<ChecklistsView />);
    fireEvent.click(rows()[0]!);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);

    fireEvent.click(screen.getByTitle('Delete Checklist'));
    expect(confirm).toHaveBeenLastCalledWith('Delete this checklist?');
    expect(state().projectData.checklists).toHaveLength(2);

    fireEvent.click(screen.getByTitle('Delete Checklist'));
    expect(state().projectData.checklists).toEqual([other]);
    expect(state().projectData.checklists[0]).toBe(other);
    expect(screen.getByText('Select a checklist or create a new one.')).toBeTruthy();
  });

  it('shows wrongly typed checklists as empty text without rewriting them until edited', () => {
    const odd = { id: 'c', title: 12, items: { not: 'a list' }, future: true };
    load({ checklists: [odd, null as never] });
    const before = state().projectData;
    render(<ChecklistsView />);
    fireEvent.click(rows()[0]!);
    expect(subLine(0)).toBe('Empty');
    expect((screen.getByPlaceholderText('Checklist Title') as HTMLInputElement).value).toBe('');
    expect(taskFields()).toEqual([]);
    expect(state().projectData).toBe(before);

    fireEvent.change(screen.getByPlaceholderText('Checklist Title'), { target: { value: 'Shoot' } });
    expect(state().projectData.checklists[0]).toEqual({ ...odd, title: 'Shoot' });
    expect(state().projectData.checklists[1]).toBeNull();
  });
});
