// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import type { GlobalSettings, ProjectData } from '../../state/types';
import { BudgetView } from './BudgetView';

const state = () => projectStore.getState();
const load = (changes: Partial<ProjectData> = {}) => act(() => state().setProjectData({ ...defaultProjectData(), ...changes }));
const cardValues = () => Array.from(document.querySelectorAll('.budget-card-value')).map((v) => [v.textContent, v.className]);
const amounts = (label: string) => screen.getAllByLabelText(label) as HTMLInputElement[];

beforeEach(() => {
  load();
  act(() => state().setGlobalSettings({ currency: '₹' }));
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('BudgetView', () => {
  it('shows the three cards and the empty state for an empty budget, then appends a default expense', () => {
    render(<BudgetView />);
    expect(cardValues()).toEqual([
      ['₹0.00', 'budget-card-value'],
      ['₹0.00', 'budget-card-value'],
      ['+₹0.00', 'budget-card-value under'],
    ]);
    expect(screen.getByText('No expenses yet')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Add Expense' }));
    expect(state().projectData.budget).toEqual([
      { id: expect.stringMatching(/^\d{13}$/), category: 'Pre-Production', description: 'New Expense', estimated: 0, actual: 0, notes: '' },
    ]);
    expect(screen.queryByText('No expenses yet')).toBeNull();
    for (const field of [...amounts('Estimated'), ...amounts('Actual')]) {
      expect(field.value).toBe('');
      expect(field.placeholder).toBe('0.00');
    }
    expect(within(screen.getByRole('combobox', { name: 'Category' })).getAllByRole('option').map((o) => o.textContent)).toEqual(
      ['Pre-Production', 'Production', 'Post-Production', 'Distribution', 'Marketing', 'Other']);
  });

  it('stores typed amounts as numbers, keeps the typed text while editing, and clears to 0 with the placeholder', () => {
    load({ budget: [{ id: 'a', category: 'Production', description: 'Camera', estimated: 100, actual: 0, notes: '' }] });
    render(<BudgetView />);
    const [actual] = amounts('Actual');
    fireEvent.focus(actual!);
    for (const typed of ['1', '15', '150', '150.0']) fireEvent.change(actual!, { target: { value: typed } });
    expect(state().projectData.budget[0]?.actual).toBe(150);
    expect(actual!.value).toBe('150.0');
    expect(cardValues()[2]).toEqual(['-₹50.00', 'budget-card-value over']);

    fireEvent.change(actual!, { target: { value: '' } });
    fireEvent.blur(actual!);
    expect(state().projectData.budget[0]?.actual).toBe(0);
    expect(actual!.value).toBe('');
    expect(cardValues()[2]).toEqual(['+₹100.00', 'budget-card-value under']);
  });

  // "0" vanishing under the caret made "0.5" impossible to type digit by digit.
  it('lets a fraction below one be typed from its leading zero', () => {
    load({ budget: [{ id: 'a', estimated: 0, actual: 0 }] });
    render(<BudgetView />);
    const [estimated] = amounts('Estimated');
    fireEvent.focus(estimated!);
    fireEvent.change(estimated!, { target: { value: '0' } });
    expect(estimated!.value).toBe('0');
    fireEvent.change(estimated!, { target: { value: '0.5' } });
    expect(estimated!.value).toBe('0.5');
    expect(state().projectData.budget[0]?.estimated).toBe(0.5);
  });

  // The headers read "($)" while the amounts were in rupees.
  it.each<[GlobalSettings, string, string[]]>([
    [{ currency: '$' }, '$', ['$150.00', '$100.00', '+$50.00']],
    [{ currency: '€' }, '€', ['€150.00', '€100.00', '+€50.00']],
    [{ currency: 'R$' }, 'R$', ['R$150.00', 'R$100.00', '+R$50.00']],
    [{ currency: '' }, '₹', ['₹150.00', '₹100.00', '+₹50.00']],
    [{ theme: 'dark' }, '₹', ['₹150.00', '₹100.00', '+₹50.00']],
  ])('with the settings %j, the amount headers and the cards both use "%s"', (settings, symbol, cards) => {
    load({ budget: [{ id: 'a', estimated: 150, actual: 100 }] });
    render(<BudgetView />);
    act(() => projectStore.setState({ globalSettings: settings }));
    expect(cardValues().map(([text]) => text)).toEqual(cards);
    const headers = Array.from(document.querySelectorAll('.budget-head > div')).map((h) => h.textContent);
    expect(headers).toEqual(['Category', 'Description', `Estimated (${symbol})`, `Actual (${symbol})`, 'Notes', '']);
  });

  // A note longer than its column was cut off in a one-line field.
  it('shows the whole note in a field that wraps and grows to its text', () => {
    const note = 'Two extra shooting days at the station, the night rate for the crew, and the generator hire.\nPaid in cash.';
    load({ budget: [{ id: 'a', notes: note }] });
    const height = vi.spyOn(HTMLTextAreaElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLTextAreaElement) {
      return 20 * (1 + Math.floor(this.value.length / 40) + this.value.split('\n').length - 1);
    });
    render(<BudgetView />);
    const notes = screen.getByLabelText('Notes') as HTMLTextAreaElement;
    expect(notes.tagName).toBe('TEXTAREA');
    expect(notes.value).toBe(note);
    expect(notes.style.height).toBe('80px');

    fireEvent.change(notes, { target: { value: 'cash' } });
    expect(state().projectData.budget[0]?.notes).toBe('cash');
    expect(notes.style.height).toBe('20px');
    expect(height).toHaveBeenCalled();
  });

  it('shows values of the wrong type without rewriting them, and edits only what the user changes', () => {
    const odd = { id: 'x', category: 7, description: { a: 1 }, estimated: '12.5', actual: 'n/a', notes: null, future: [1] };
    load({ budget: [odd] });
    const before = state().projectData;
    render(<BudgetView />);
    expect(amounts('Estimated')[0]!.value).toBe('12.5');
    expect(amounts('Actual')[0]!.value).toBe('');
    expect((screen.getByLabelText('Category') as HTMLSelectElement).value).toBe('');
    expect(cardValues()[0]?.[0]).toBe('₹12.50');
    expect(state().projectData).toBe(before);

    fireEvent.change(screen.getByLabelText('Notes'), { target: { value: 'cash' } });
    expect(state().projectData.budget[0]).toEqual({ ...odd, notes: 'cash' });
  });

  it('deletes an expense only after "Delete this expense?" is confirmed', () => {
    load({ budget: [{ id: 'a', description: 'A' }, { id: 'b', description: 'B' }] });
    render(<BudgetView />);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getAllByRole('button', { name: 'Delete expense' })[0]!);
    expect(confirm).toHaveBeenLastCalledWith('Delete this expense?');
    expect(state().projectData.budget.map((r) => r.id)).toEqual(['a', 'b']);
    fireEvent.click(screen.getAllByRole('button', { name: 'Delete expense' })[0]!);
    expect(state().projectData.budget.map((r) => r.id)).toEqual(['b']);
  });
});
