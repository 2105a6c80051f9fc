// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openDialog, readFile } from '../../host/client';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import { memoryStorage } from '../../state/memoryStorage.test-helper';
import { createProjectStore } from '../../state/store';
import type { ProjectData } from '../../state/types';
import { updateRecord } from '../shared/collectionStore';
import { addMoodImages, moodImageId } from './moodboard';
import { MoodBoardView } from './MoodBoardView';

vi.mock('../../host/client', () => ({ openDialog: vi.fn(), readFile: vi.fn() }));

const files: Record<string, number[]> = { '/a.PNG': [1], '/b.webp': [2], '/c.jpg': [3] };
const state = () => projectStore.getState();
const load = (changes: Partial<ProjectData> = {}) => act(() => state().setProjectData({ ...defaultProjectData(), ...changes }));
const existing = { id: 'old', url: 'data:image/png;base64,AA==', caption: 'Kept', future: 1 };

function choose(answer: string[] | null) {
  vi.mocked(openDialog).mockResolvedValue(answer);
  vi.mocked(readFile).mockImplementation(async (path) => {
    const bytes = files[path];
    if (!bytes) throw new Error(`cannot open '${path}'`);
    return new Uint8Array(bytes);
  });
}

async function clickAdd() {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Add Images' })));
}

beforeEach(() => load({ moodboard: [existing] }));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('adding images', () => {
  it('appends one "Inspiration" card per chosen file, in the dialog order, in one write', async () => {
    choose(['/b.webp', '/a.PNG', '/c.jpg']);
    render(<MoodBoardView />);
    const writes = vi.fn();
    const unsubscribe = projectStore.subscribe(writes);
    await clickAdd();
    unsubscribe();

    expect(vi.mocked(openDialog)).toHaveBeenCalledWith({ filters: [{ name: 'Images', extensions: ['png', 'jpeg', 'jpg', 'webp'] }], multiple: true });
    expect(writes).toHaveBeenCalledTimes(1);
    const board = state().projectData.moodboard;
    expect(board[0]).toBe(existing);
    expect(board.slice(1)).toEqual([
      { id: expect.any(String), url: 'data:image/webp;base64,Ag==', caption: 'Inspiration' },
      { id: expect.any(String), url: 'data:image/png;base64,AQ==', caption: 'Inspiration' },
      { id: expect.any(String), url: 'data:image/jpeg;base64,Aw==', caption: 'Inspiration' },
    ]);
    expect(new Set(board.map((r) => r.id)).size).toBe(4);
    for (const image of board.slice(1)) expect(image.id).toMatch(/^\d{13}0(\.\d+)?$/);
    expect(screen.getAllByRole('img', { name: 'Mood' }).map((img) => img.getAttribute('src'))).toEqual(board.map((r) => r.url));
  });

  it('adds nothing and alerts "Failed to load image" when one of the files cannot be read', async () => {
    choose(['/a.PNG', '/missing.png', '/c.jpg']);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<MoodBoardView />);
    const before = state().projectData;
    await clickAdd();
    expect(alert).toHaveBeenCalledWith('Failed to load image');
    expect(state().projectData).toBe(before);
  });

  it('adds nothing and shows nothing when the dialog is cancelled', async () => {
    choose(null);
    const alert = vi.spyOn(window, 'alert');
    render(<MoodBoardView />);
    const before = state().projectData;
    await clickAdd();
    expect(alert).not.toHaveBeenCalled();
    expect(state().projectData).toBe(before);
    expect(state().isDirty).toBe(false);
  });

  it('lands on the board as it is when the reads complete, and is dropped once another project is open', async () => {
    const store = createProjectStore(memoryStorage());
    store.getState().setProjectData({ ...defaultProjectData(), moodboard: [existing] });
    let finish!: (urls: string[]) => void;
    const adding = addMoodImages(store, () => new Promise((resolve) => (finish = resolve)));
    updateRecord(store, 'moodboard', 'old', { caption: 'Edited meanwhile' });
    finish(['data:image/png;base64,AQ==']);
    await adding;
    expect(store.getState().projectData.moodboard.map((r) => r.caption)).toEqual(['Edited meanwhile', 'Inspiration']);

    const late = addMoodImages(store, () => new Promise((resolve) => (finish = resolve)));
    store.getState().setProjectData(defaultProjectData());
    finish(['data:image/png;base64,AQ==']);
    await late;
    expect(store.getState().projectData.moodboard).toEqual([]);
    expect(store.getState().isDirty).toBe(false);
  });
});

describe('moodImageId', () => {
  it.each([
    [0.375, /^\d{13}0\.375$/],
    [0, /^\d{13}0$/],
    [1e-7, /^\d{13}0\.0000001\d*$/], // decimal digits, never an exponent
  ])('a random fraction of %d', (fraction, pattern) => {
    expect(moodImageId([], () => fraction)).toMatch(pattern);
  });
});

describe('cards', () => {
  it('edits the caption, and deletes only after "Delete this image?"', () => {
    render(<MoodBoardView />);
    const caption = screen.getByPlaceholderText('Add a caption...') as HTMLInputElement;
    expect(caption.value).toBe('Kept');
    fireEvent.change(caption, { target: { value: '' } });
    expect(state().projectData.moodboard[0]).toEqual({ ...existing, caption: '' });

    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getByRole('button', { name: 'Delete image' }));
    expect(confirm).toHaveBeenLastCalledWith('Delete this image?');
    expect(state().projectData.moodboard).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Delete image' }));
    expect(state().projectData.moodboard).toEqual([]);
    expect(screen.getByText('Your mood board is empty')).toBeTruthy();
  });

  it('shows a caption or picture of the wrong type as empty without rewriting it', () => {
    const odd = { id: 'x', url: 42, caption: { text: 'hi' } };
    load({ moodboard: [odd] });
    const before = state().projectData;
    render(<MoodBoardView />);
    expect((screen.getByPlaceholderText('Add a caption...') as HTMLInputElement).value).toBe('');
    expect(screen.queryByRole('img')).toBeNull();
    expect(state().projectData).toBe(before);
  });
});
