// The production's expenses: summary cards over a table edited in place.
import { DollarSign, Trash2 } from 'lucide-react';
import { memo, useState } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, isRecord, rowKeys, textOf } from '../shared/collection';
import { appendRecords, deleteRecord, updateRecord } from '../shared/collectionStore';
import { CollectionPage } from '../shared/CollectionPage';
import { GrowingTextArea } from '../shared/GrowingTextArea';
import { newRecordId } from '../shared/recordId';
import { offeredChoices } from '../shared/RecordFields';
import { BudgetLinks } from './BudgetLinks';
import { budgetCategories, budgetTotals, currencySymbol, formatDifference, formatMoney, newBudgetItem, readAmount } from './budget';
import './BudgetView.css';

const selectBudget = (s: ProjectState) => collectionOf(s.projectData, 'budget');
const selectSymbol = (s: ProjectState) => currencySymbol(s.globalSettings);

function addExpense() {
  const id = newRecordId(collectionOf(projectStore.getState().projectData, 'budget'));
  appendRecords(projectStore, 'budget', [newBudgetItem(id)]);
}

function changeExpense(id: unknown, field: string, value: unknown) {
  updateRecord(projectStore, 'budget', id, { [field]: value });
}

function deleteExpense(id: unknown) {
  if (window.confirm('Delete this expense?')) deleteRecord(projectStore, 'budget', id);
}

function SummaryCards({ items, symbol }: { items: readonly unknown[]; symbol: string }) {
  const totals = budgetTotals(items);
  const difference = formatDifference(symbol, totals.difference);
  return (
    <div className="budget-cards">
      <div className="budget-card">
        <div className="budget-card-label">Total Estimated</div>
        <div className="budget-card-value">{formatMoney(symbol, totals.estimated)}</div>
      </div>
      <div className="budget-card">
        <div className="budget-card-label">Total Actual</div>
        <div className="budget-card-value">{formatMoney(symbol, totals.actual)}</div>
      </div>
      <div className="budget-card">
        <div className="budget-card-label">Remaining / Variance</div>
        <div className={`budget-card-value ${difference.overBudget ? 'over' : 'under'}`}>{difference.text}</div>
      </div>
    </div>
  );
}

// While focused the field keeps the text as typed, so "0." or "1.50" are not rewritten under the caret.
function AmountField({ value, label, onChange }: { value: unknown; label: string; onChange(amount: number): void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const amount = readAmount(value);
  return (
    <input className="budget-input budget-amount" type="number" step="any" aria-label={label} placeholder="0.00"
      value={draft ?? (amount === 0 ? '' : String(amount))}
      onChange={(e) => {
        setDraft(e.target.value);
        onChange(readAmount(e.target.value));
      }}
      onBlur={() => setDraft(null)} />
  );
}

const ExpenseRow = memo(function ExpenseRow({ record }: { record: ProjectRecord }) {
  const { id } = record;
  const category = textOf(record, 'category');
  return (
    <div className="budget-grid budget-row">
      <select className="budget-category" aria-label="Category" value={category}
        onChange={(e) => changeExpense(id, 'category', e.target.value)}>
        {offeredChoices(category, budgetCategories).map((choice) => <option key={choice} value={choice}>{choice}</option>)}
      </select>
      <input dir="auto" className="budget-input budget-description" type="text" aria-label="Description" placeholder="Expense description"
        value={textOf(record, 'description')} onChange={(e) => changeExpense(id, 'description', e.target.value)} />
      <AmountField value={record.estimated} label="Estimated" onChange={(amount) => changeExpense(id, 'estimated', amount)} />
      <AmountField value={record.actual} label="Actual" onChange={(amount) => changeExpense(id, 'actual', amount)} />
      <GrowingTextArea className="budget-input budget-notes" aria-label="Notes" placeholder="Notes..."
        value={textOf(record, 'notes')} onChange={(notes) => changeExpense(id, 'notes', notes)} />
      <button className="budget-delete" aria-label="Delete expense" onClick={() => deleteExpense(id)}>
        <Trash2 size={16} />
      </button>
      <BudgetLinks record={record} />
    </div>
  );
});

export function BudgetView() {
  const items = useProjectStore(selectBudget);
  const symbol = useProjectStore(selectSymbol);
  const keys = rowKeys(items);
  return (
    <CollectionPage heading="Budget Tracker" subtitle="Manage estimated and actual production expenses."
      buttonLabel="Add Expense" onPrimary={addExpense} maxWidth={1200} icon={DollarSign}
      isEmpty={!items.some(isRecord)} emptyHeading="No expenses yet"
      emptyText="Add an expense to start tracking your film's budget."
      above={<SummaryCards items={items} symbol={symbol} />}>
      <div className="budget-table">
        <div className="budget-grid budget-head">
          <div>Category</div>
          <div>Description</div>
          <div>Estimated ({symbol})</div>
          <div>Actual ({symbol})</div>
          <div>Notes</div>
          <div />
        </div>
        {items.map((record, index) => (isRecord(record) ? <ExpenseRow key={keys[index]} record={record} /> : null))}
      </div>
    </CollectionPage>
  );
}
