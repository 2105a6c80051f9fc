// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EarlierVersion, StandardPages } from '../host/client';
import { projectStore } from '../state/appStore';
import { defaultProjectData } from '../state/defaults';
import type { ProjectData } from '../state/types';
import { Dashboard } from './Dashboard';

const state = () => projectStore.getState();
const load = (data: Record<string, unknown>) => act(() => state().setProjectData(data as ProjectData));
const card = (label: string) => screen.getByText(label).closest('button')!;
const cardValue = (label: string) => card(label).querySelector('.dashboard-card-value')?.textContent;

// The host's page layout, answered by each test when it chooses.
const layout = vi.hoisted(() => ({ pending: [] as Array<{ payload: string; answer(pages: number): void }> }));
// The kept versions the host lists, and the project text of each.
const kept = vi.hoisted(() => ({ versions: [] as EarlierVersion[], texts: {} as Record<string, string> }));
vi.mock('../host/client', async (actual) => ({
  ...(await actual<typeof import('../host/client')>()),
  listVersions: async () => kept.versions,
  openProjectAnswer: async (path: string) => ({ text: kept.texts[path]!, fromArchive: true }),
  layoutPages: (payload: string) =>
    new Promise<StandardPages>((resolve) => {
      layout.pending.push({ payload, answer: (pages) => resolve({ pages, firstLines: [] }) });
    }),
}));

afterEach(() => {
  cleanup();
  layout.pending.length = 0;
});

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

  it('counts Standard pages with the host: the estimate until it answers, then its latest answer only', async () => {
    const words = (n: number) => ({ type: 'doc', content: [{ type: 'action', content: [{ type: 'text', text: 'word '.repeat(n) }] }] });
    load({ ...defaultProjectData(), metadata: { ...defaultProjectData().metadata, pageLayout: 'standard', paperSize: 'a4' }, scriptContent: words(600) });
    render(<Dashboard />);
    expect(cardValue('Pages')).toBe('3');
    await waitFor(() => expect(layout.pending).toHaveLength(1));
    expect(JSON.parse(layout.pending[0]!.payload)).toMatchObject({ pageLayout: 'standard', paperSize: 'a4', document: words(600) });
    await act(async () => layout.pending[0]!.answer(5));
    expect(cardValue('Pages')).toBe('5');

    // Typing a title asks nothing; a new script asks again, and an answer to the older question is dropped.
    fireEvent.change(screen.getByPlaceholderText('Project Title'), { target: { value: 'T' } });
    act(() => state().updateScriptContent(words(10)));
    act(() => state().updateScriptContent(words(20)));
    await waitFor(() => expect(layout.pending).toHaveLength(2));
    expect(cardValue('Pages')).toBe('5');
    act(() => state().updateScriptContent(words(30)));
    await waitFor(() => expect(layout.pending).toHaveLength(3));
    await act(async () => layout.pending[2]!.answer(2));
    await act(async () => layout.pending[1]!.answer(9));
    expect(cardValue('Pages')).toBe('2');

    // Back in Classic, the estimate.
    act(() => state().updateMetadata({ pageLayout: 'classic' }));
    expect(cardValue('Pages')).toBe('1');
  });

  it('lists the earlier versions of a saved project, newest first with time and size; Restore opens one unsaved', async () => {
    const older = Date.UTC(2026, 11, 16, 9, 5);
    const newer = Date.UTC(2026, 11, 16, 21, 40);
    kept.versions = [
      { path: '/data/v/b.reelquill', time: newer, size: 2048 },
      { path: '/data/v/a.reelquill', time: older, size: 3 * 1024 * 1024 },
    ];
    kept.texts['/data/v/a.reelquill'] = JSON.stringify({ ...defaultProjectData(), version: 2, metadata: { title: 'Older draft' } });
    load(defaultProjectData());
    render(<Dashboard />);
    expect(screen.queryByText('Earlier versions')).toBeNull(); // never saved: nothing to list

    act(() => state().setProjectPath('/films/film.reelquill'));
    const rows = await screen.findAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      `${new Date(newer).toLocaleString()}2.0 KBRestore`,
      `${new Date(older).toLocaleString()}3.0 MBRestore`,
    ]);
    fireEvent.click(within(rows[1]!).getByText('Restore'));
    await waitFor(() => expect(state().projectData.metadata.title).toBe('Older draft'));
    expect([state().projectPath, state().isDirty]).toEqual(['/films/film.reelquill', true]);
    kept.versions = [];
  });
});
