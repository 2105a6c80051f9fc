// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Calendar } from 'lucide-react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { CollectionPage } from './CollectionPage';

// A minimal consumer: one more line per click of the primary button.
function Lines() {
  const [lines, setLines] = useState<string[]>([]);
  return (
    <CollectionPage heading="Timeline" subtitle="Plan the shoot" buttonLabel="Add Event" maxWidth={900} icon={Calendar}
      isEmpty={lines.length === 0} emptyHeading="No events yet" emptyText="Add the first one."
      onPrimary={() => setLines([...lines, `line ${lines.length + 1}`])}>
      {lines.map((line) => <p key={line}>{line}</p>)}
    </CollectionPage>
  );
}

describe('CollectionPage', () => {
  afterEach(cleanup);

  it('shows the empty state until the collection has a record, then the content in its place', () => {
    render(<Lines />);
    expect(screen.getByRole('heading', { name: 'Timeline' })).toBeTruthy();
    expect(screen.getByText('Plan the shoot')).toBeTruthy();
    expect(screen.getByText('No events yet')).toBeTruthy();
    expect(screen.getByText('Add the first one.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Add Event' }));
    fireEvent.click(screen.getByRole('button', { name: 'Add Event' }));
    expect(screen.getAllByText(/^line \d$/).map((p) => p.textContent)).toEqual(['line 1', 'line 2']);
    expect(screen.queryByText('No events yet')).toBeNull();
  });
});
