// A list pane with a heading and a plus button beside a detail pane for the selected record.
import { Plus, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import './ListDetailLayout.css';

interface ListDetailLayoutProps {
  heading: string;
  onAdd(): void;
  isEmpty: boolean;
  emptyText: string;
  // The rows, in collection order.
  list: ReactNode;
  // The selected record's detail, or null when nothing (or a record no longer listed) is selected.
  detail: ReactNode | null;
  noSelectionText: string;
  // Between the heading and the rows.
  notice?: ReactNode;
}

export function ListDetailLayout({ heading, onAdd, isEmpty, emptyText, list, detail, noSelectionText, notice }: ListDetailLayoutProps) {
  return (
    <div className="list-detail">
      <section className="list-detail-list">
        <header className="list-detail-header">
          <h2>{heading}</h2>
          <button className="icon-button" title="Add" aria-label="Add" onClick={onAdd}>
            <Plus size={16} />
          </button>
        </header>
        {notice}
        <div className="list-detail-rows">
          {isEmpty ? <div className="list-detail-empty">{emptyText}</div> : list}
        </div>
      </section>
      {detail === null ? (
        <div className="list-detail-none">{noSelectionText}</div>
      ) : (
        <div className="list-detail-detail">
          <div className="list-detail-column">{detail}</div>
        </div>
      )}
    </div>
  );
}

interface ListRowProps {
  selected: boolean;
  leading: ReactNode;
  title: string;
  subtitle: string;
  // Beside the text, on the right.
  trailing?: ReactNode;
  onClick(): void;
}

export function ListRow({ selected, leading, title, subtitle, trailing, onClick }: ListRowProps) {
  return (
    <div className={`list-row${selected ? ' selected' : ''}`} role="button" tabIndex={0} aria-pressed={selected}
      onClick={onClick} onKeyDown={(e) => e.key === 'Enter' && onClick()}>
      {leading}
      <div className="list-row-text">
        <div className="list-row-title">{title}</div>
        <div className="list-row-subtitle">{subtitle}</div>
      </div>
      {trailing}
    </div>
  );
}

export function DeleteBar({ label, onDelete }: { label: string; onDelete(): void }) {
  return (
    <div className="detail-delete-bar">
      <button className="detail-delete" onClick={onDelete}>
        <Trash2 size={16} />
        {label}
      </button>
    </div>
  );
}
