// Expenses, their totals and how money is shown.
import type { GlobalSettings, ProjectRecord } from '../../state/types';
import { isRecord } from '../shared/collection';
import { readLeadingNumber, toFixedHalfUp } from '../shared/numbers';

export const budgetCategories = ['Pre-Production', 'Production', 'Post-Production', 'Distribution', 'Marketing', 'Other'] as const;

export function newBudgetItem(id: string): ProjectRecord {
  return { id, category: 'Pre-Production', description: 'New Expense', estimated: 0, actual: 0, notes: '' };
}

// Amounts may come from a file as text; they count as the number they start with, else 0.
export const readAmount = readLeadingNumber;

export interface BudgetTotals {
  estimated: number;
  actual: number;
  difference: number;
}

export function budgetTotals(items: readonly unknown[]): BudgetTotals {
  let estimated = 0;
  let actual = 0;
  for (const item of items) {
    if (!isRecord(item)) continue;
    estimated += readAmount(item.estimated);
    actual += readAmount(item.actual);
  }
  return { estimated, actual, difference: estimated - actual };
}

export function currencySymbol(settings: GlobalSettings): string {
  const { currency } = settings;
  return typeof currency === 'string' && currency !== '' ? currency : '₹';
}

export function formatMoney(symbol: string, amount: number): string {
  return `${symbol}${toFixedHalfUp(amount, 2)}`;
}

// The sign follows the unrounded difference, so a shortfall of a fraction of a cent still reads "-".
export function formatDifference(symbol: string, difference: number): { text: string; overBudget: boolean } {
  const overBudget = !(difference >= 0);
  return { text: `${overBudget ? '-' : '+'}${symbol}${toFixedHalfUp(Math.abs(difference), 2)}`, overBudget };
}
