// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { download, openDialog, readFile } from '../../host/client';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import type { ProjectData } from '../../state/types';
import { DocumentsView } from './DocumentsView';

vi.mock('../../host/client', () => ({ openDialog: vi.fn(), readFile: vi.fn(), download: vi.fn() }));

const state = () => projectStore.getState();
const load = (changes: Partial<ProjectData> = {}) => act(() => state().setProjectData({ ...defaultProjectData(), ...changes }));

beforeEach(() => load());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('DocumentsView', () => {
  it('uploads a file into a card and downloads the same bytes under its name', async () => {
    const bytes = new Uint8Array(256).map((_, i) => 255 - i);
    vi.mocked(openDialog).mockResolvedValue('/research/A very long interview transcript.txt');
    vi.mocked(readFile).mockResolvedValue(bytes);
    vi.mocked(download).mockResolvedValue('/home/ana/Downloads/x');
    render(<DocumentsView />);
    expect(screen.getByText('No documents uploaded')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Upload Document' })));
    const name = screen.getByText('A very long interview transcript.txt');
    expect(name.getAttribute('title')).toBe('A very long interview transcript.txt');
    expect(screen.getByText('0.3 KB')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Download' })));
    const [given, fileName] = vi.mocked(download).mock.calls[0]!;
    expect(fileName).toBe('A very long interview transcript.txt');
    expect(Array.from(given as Uint8Array)).toEqual(Array.from(bytes));
  });

  it('edits the note and deletes only after "Delete this document from the project?"', () => {
    const doc = { id: 'd', name: 'a.md', type: 'text/markdown', size: 2048, url: 'data:text/markdown;base64,', notes: '' };
    load({ documents: [doc] });
    render(<DocumentsView />);
    expect(screen.getByText('2.0 KB')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('Add a note...'), { target: { value: 'signed' } });
    expect(state().projectData.documents[0]).toEqual({ ...doc, notes: 'signed' });

    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(confirm).toHaveBeenLastCalledWith('Delete this document from the project?');
    expect(state().projectData.documents).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(state().projectData.documents).toEqual([]);
  });

  it('shows fields of the wrong type as empty without rewriting them', () => {
    load({ documents: [{ id: 'd', name: { x: 1 }, size: 'big', notes: 5 } as never] });
    const before = state().projectData;
    render(<DocumentsView />);
    expect(screen.getByText('0.0 KB')).toBeTruthy();
    expect((screen.getByPlaceholderText('Add a note...') as HTMLInputElement).value).toBe('');
    expect(state().projectData).toBe(before);
  });
});
