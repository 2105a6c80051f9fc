// @vitest-environment jsdom
// The page layout is the project's: the export dialog and the settings dialog both change its metadata,
// and new projects start in the layout the settings choose.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { SettingsDialog } from '../shell/SettingsDialog';
import { projectStore } from '../state/appStore';
import { defaultProjectData } from '../state/defaults';
import { createNewProject } from '../state/newProject';
import { ExportDialog } from './ExportDialog';

const state = () => projectStore.getState();

afterEach(() => {
  cleanup();
  act(() => state().setSettingsOpen(false));
});

function openProject(metadata: Record<string, unknown> = {}) {
  act(() => {
    state().setProjectData({ ...defaultProjectData(), metadata: { ...defaultProjectData().metadata, ...metadata } });
    state().setIsDirty(false);
    state().setCurrentView('dashboard');
  });
}

const dialogs = {
  export: () => render(<ExportDialog isOpen onClose={() => {}} />),
  settings: () => {
    act(() => state().setSettingsOpen(true));
    return render(<SettingsDialog />);
  },
};

describe.each(Object.entries(dialogs))('the %s dialog', (_, open) => {
  it('offers paper and scene numbers only in the Standard layout, and every choice is a project change', () => {
    openProject();
    open();
    const layout = screen.getByLabelText('Page Layout') as HTMLSelectElement;
    expect(layout.value).toBe('classic');
    expect(screen.queryByLabelText('Paper Size')).toBeNull();
    expect(screen.queryByLabelText('Scene Numbers')).toBeNull();

    fireEvent.change(layout, { target: { value: 'standard' } });
    expect(state().isDirty).toBe(true);
    const paper = screen.getByLabelText('Paper Size') as HTMLSelectElement;
    expect([...paper.options].map((o) => o.textContent)).toEqual(['US Letter', 'A4']);
    fireEvent.change(paper, { target: { value: 'a4' } });
    fireEvent.click(screen.getByLabelText('Scene Numbers'));
    expect(state().projectData.metadata).toMatchObject({ title: 'Untitled Project', pageLayout: 'standard', paperSize: 'a4', sceneNumbers: true });

    fireEvent.change(screen.getByLabelText('Page Layout'), { target: { value: 'classic' } });
    expect(state().projectData.metadata.pageLayout).toBe('classic');
    expect(screen.queryByLabelText('Paper Size')).toBeNull();
  });

  it('shows what a file from a newer version chose as the defaults, without rewriting it', () => {
    openProject({ pageLayout: 'stage', paperSize: 'legal' });
    open();
    expect((screen.getByLabelText('Page Layout') as HTMLSelectElement).value).toBe('classic');
    expect(state().projectData.metadata.pageLayout).toBe('stage');
    expect(state().isDirty).toBe(false);
  });
});

it('the settings dialog sets the blank lines before scene headings of a Standard project', () => {
  openProject({ pageLayout: 'standard' });
  dialogs.settings();
  const spacing = screen.getByLabelText('Blank Lines Before Scene Headings') as HTMLSelectElement;
  expect(spacing.value).toBe('2');
  fireEvent.change(spacing, { target: { value: '1' } });
  expect([state().projectData.metadata.headingSpacing, state().isDirty]).toEqual([1, true]);
});

describe('page layout for new projects', () => {
  it.each([
    [undefined, undefined],
    ['classic', undefined],
    ['standard', 'standard'],
    ['odd', undefined],
  ])('setting %j gives metadata.pageLayout %j', (setting, expected) => {
    act(() => state().setGlobalSettings({ defaultPageLayout: setting as 'standard' | undefined }));
    act(() => createNewProject());
    expect(state().projectData.metadata.pageLayout).toBe(expected);
    // A Classic project's file stays as it was before the choice existed.
    if (expected === undefined) expect('pageLayout' in state().projectData.metadata).toBe(false);
  });

  it('is chosen in the settings dialog, Classic until the user picks Standard', () => {
    act(() => state().setGlobalSettings({ defaultPageLayout: undefined }));
    openProject();
    dialogs.settings();
    const select = screen.getByLabelText('Page layout for new projects') as HTMLSelectElement;
    expect(select.value).toBe('classic');
    fireEvent.change(select, { target: { value: 'standard' } });
    expect(state().globalSettings.defaultPageLayout).toBe('standard');
    expect(state().projectData.metadata.pageLayout).toBeUndefined();
  });

  it('the project section offers no page layout on the home screen', () => {
    act(() => state().setCurrentView('home'));
    dialogs.settings();
    expect(screen.queryByLabelText('Page Layout')).toBeNull();
    expect(screen.getByLabelText('Page layout for new projects')).toBeTruthy();
  });
});
