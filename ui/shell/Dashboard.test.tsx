// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { projectStore } from '../state/appStore';
import { defaultProjectData } from '../state/defaults';
import type { ProjectData } from '../state/types';
import { Dashboard } from './Dashboard';

const state = () => projectStore.getState();
const load = (data: Record<string, unknown>) => act(() => state().setProjectData(data as ProjectData));
const card = (label: string) => screen.getByText(label).closest('button')!;
const cardValue = (label: string) => card(label).querySelector('.dashboard-card-value')?.textContent;

afterEach(cleanup);

describe('Dashboard', () => {
  it('counts a new project as 1 page and no characters, locations or props', () => {
    load(defaultProjectData());
    render(<Dashboard />);
    expect(['Pages', 'Characters', 'Locations', 'Props'].map(cardValue)).toEqual(['1', '0', '0', '0']);
  });

  it('follows the collections and the script, reading missing or wrongly typed collections as 0', () => {
    const data: Record<string, unknown> = { ...defaultProjectData(), characters: [{ id: '1' }, { id: '2' }], locations: { id: 'x' } };
    delete data.props;
    load(data);
    render(<Dashboard />);
    expect(['Characters', 'Locations', 'Props'].map(cardValue)).toEqual(['2', '0', '0']);
    act(() => state().updateProjectData({ characters: [], scriptContent: `<p>${'word '.repeat(251)}</p>` }));
    expect(['Pages', 'Characters'].map(cardValue)).toEqual(['2', '0']);
  });

  it.each([
    ['metadata that is text', 'broken', { genre: 'Drama' }],
    ['metadata that is a list', ['a'], { genre: 'Drama' }],
    ['a title that is a number', { title: 42, genre: null }, { title: 42, genre: 'Drama' }],
  ])('shows %s as empty fields without rewriting it until the user types', (_, metadata, afterTyping) => {
    load({ ...defaultProjectData(), metadata });
    const before = state().projectData;
    render(<Dashboard />);
    expect((screen.getByPlaceholderText('Project Title') as HTMLInputElement).value).toBe('');
    expect(state().projectData).toBe(before);
    expect(state().isDirty).toBe(false);

    fireEvent.change(screen.getByPlaceholderText('e.g. Sci-Fi, Drama'), { target: { value: 'Drama' } });
    expect(state().projectData.metadata).toEqual(afterTyping);
  });

  it.each([
    ['Project Title', 'title', 'Night Train'],
    ['Project Title', 'title', ''],
    ['e.g. Sci-Fi, Drama', 'genre', 'Noir'],
    ['e.g. 120 mins', 'duration', 'about two hours'],
    ['e.g. English', 'language', 'Tamil'],
  ])('the field "%s" writes %s := "%s" and marks the project dirty', (placeholder, field, value) => {
    load({ ...defaultProjectData(), metadata: { ...defaultProjectData().metadata, title: 'Old', studio: 'kept' } });
    const characters = state().projectData.characters;
    render(<Dashboard />);
    const input = screen.getByPlaceholderText(placeholder) as HTMLInputElement;
    fireEvent.change(input, { target: { value } });
    expect(input.value).toBe(value);
    expect(state().projectData.metadata).toMatchObject({ [field]: value, studio: 'kept' });
    expect(state().projectData.characters).toBe(characters);
    expect(state().isDirty).toBe(true);
  });

  it.each([
    ['Pages', 'script'],
    ['Characters', 'characters'],
    ['Locations', 'locations'],
    ['Props', 'props'],
    ['Continue Writing', 'script'],
  ])('"%s" opens the %s view', (label, view) => {
    load(defaultProjectData());
    act(() => state().setCurrentView('dashboard'));
    render(<Dashboard />);
    fireEvent.click(card(label));
    expect(state().currentView).toBe(view);
  });
});
