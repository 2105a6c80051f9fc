// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import type { ProjectData } from '../../state/types';
import { TimelineView } from './TimelineView';

const state = () => projectStore.getState();
const load = (changes: Partial<ProjectData> = {}) => act(() => state().setProjectData({ ...defaultProjectData(), ...changes }));
const ids = () => state().projectData.timeline.map((e) => e.id);
const arrows = (name: string) => screen.getAllByRole('button', { name });

const events = () => [
  { id: 'a', time: '10:00 AM', title: 'Wide', location: 'Pier', notes: '' },
  { id: 'b', time: '07:00 AM', title: 'Close', location: '', notes: '' },
  { id: 'c', time: '09:00 AM', title: 'Lunch', location: '', notes: '' },
];

beforeEach(() => load());
afterEach(cleanup);

describe('TimelineView', () => {
  it('appends "New Scene / Event" at "08:00 AM" after the others, whatever their times', () => {
    load({ timeline: events() });
    render(<TimelineView />);
    fireEvent.click(screen.getByRole('button', { name: 'Add Event' }));
    expect(state().projectData.timeline[3]).toEqual(
      { id: expect.stringMatching(/^\d{13}$/), time: '08:00 AM', title: 'New Scene / Event', location: '', notes: '' });
    expect(ids().slice(0, 3)).toEqual(['a', 'b', 'c']);
  });

  it('moves with the arrows; the faint arrows at the ends write nothing and leave the project clean', () => {
    load({ timeline: events() });
    render(<TimelineView />);
    const up = arrows('Move earlier');
    const down = arrows('Move later');
    expect(up.map((b) => b.classList.contains('faint'))).toEqual([true, false, false]);
    expect(down.map((b) => b.classList.contains('faint'))).toEqual([false, false, true]);

    const before = state().projectData;
    fireEvent.click(up[0]!);
    fireEvent.click(down[2]!);
    expect(state().projectData).toBe(before);
    expect(state().isDirty).toBe(false);

    fireEvent.click(down[0]!);
    expect(ids()).toEqual(['b', 'a', 'c']);
    expect(state().isDirty).toBe(true);
    expect(screen.getAllByLabelText('Title').map((f) => (f as HTMLInputElement).value)).toEqual(['Close', 'Wide', 'Lunch']);
  });

  it('edits fields in place and deletes at once', () => {
    load({ timeline: events() });
    render(<TimelineView />);
    fireEvent.change(screen.getAllByLabelText('Location')[1]!, { target: { value: 'Dock' } });
    expect(state().projectData.timeline[1]).toEqual({ ...events()[1], location: 'Dock' });

    fireEvent.click(screen.getAllByRole('button', { name: 'Delete event' })[0]!);
    expect(ids()).toEqual(['b', 'c']);
  });

  it('shows the empty state for a timeline that is missing or not a list', () => {
    load({ timeline: 'soon' as unknown as ProjectData['timeline'] });
    render(<TimelineView />);
    expect(screen.getByText('No events scheduled')).toBeTruthy();
    expect(state().projectData.timeline).toBe('soon');
  });
});
