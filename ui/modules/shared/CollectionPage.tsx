// One scrolling page with a heading, a primary button and an empty state, for modules without a selection.
import { Plus, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import './CollectionPage.css';

interface CollectionPageProps {
  heading: string;
  subtitle: string;
  buttonLabel: string;
  onPrimary(): void;
  maxWidth: number;
  icon: LucideIcon;
  isEmpty: boolean;
  emptyHeading: string;
  emptyText: string;
  emptyHeight?: number;
  // Shown under the header whether or not the collection is empty.
  above?: ReactNode;
  children: ReactNode;
}

export function CollectionPage(props: CollectionPageProps) {
  const { heading, subtitle, buttonLabel, onPrimary, maxWidth, icon: Icon, isEmpty, emptyHeading, emptyText } = props;
  return (
    <div className="collection-page">
      <div className="collection-page-column" style={{ maxWidth }}>
        <header className="collection-page-header">
          <div>
            <h1>{heading}</h1>
            <p>{subtitle}</p>
          </div>
          <button className="collection-page-primary" onClick={onPrimary}>
            <Plus size={18} />
            {buttonLabel}
          </button>
        </header>
        {props.above}
        {isEmpty ? (
          <div className="collection-page-empty" style={{ height: props.emptyHeight ?? 300 }}>
            <Icon size={48} />
            <div className="collection-page-empty-heading">{emptyHeading}</div>
            <div className="collection-page-empty-text">{emptyText}</div>
          </div>
        ) : (
          props.children
        )}
      </div>
    </div>
  );
}
