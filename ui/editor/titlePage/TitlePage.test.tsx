// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import { TitlePage } from './TitlePage';

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement | HTMLTextAreaElement;
const metadata = () => projectStore.getState().projectData.metadata;

beforeEach(() => {
  projectStore.getState().setProjectData(defaultProjectData());
  projectStore.getState().setGlobalSettings({ spellcheck: true });
});
afterEach(cleanup);

test('a new project shows its title and the hints for author, contact and draft date', () => {
  render(<TitlePage />);
  expect(field('Title').value).toBe('Untitled Project');
  expect([field('Author').value, field('Author').placeholder]).toEqual(['', 'Author Name']);
  expect([field('Contact').value, field('Contact').placeholder]).toEqual(['', 'Contact Info\nPhone / Email\nAddress']);
  expect([field('Draft Date').value, field('Draft Date').placeholder]).toEqual(['', 'Draft Date']);
});

describe('each control writes its own metadata field, as typed, and marks the project changed', () => {
  test.each([
    ['Title', 'title', 'the last reel'],
    ['Author', 'author', 'jane doe'],
    ['Contact', 'contact', 'Jane Doe\n555 0100\n1 Main St'],
    ['Draft Date', 'draftDate', 'Second Draft\n3 May 2026'],
  ])('%s', (label, key, typed) => {
    render(<TitlePage />);
    const before = metadata();
    fireEvent.change(field(label), { target: { value: typed } });
    expect(metadata()).toEqual({ ...before, [key]: typed });
    expect(projectStore.getState().isDirty).toBe(true);
    expect(field(label).value).toBe(typed);
  });
});

test('a cleared title is stored empty and shows the hint "UNTITLED"', () => {
  render(<TitlePage />);
  fireEvent.change(field('Title'), { target: { value: '' } });
  expect(metadata().title).toBe('');
  expect([field('Title').value, field('Title').placeholder]).toEqual(['', 'UNTITLED']);
});

test('spell checking is off in all three controls only when the setting is exactly false', () => {
  projectStore.getState().setGlobalSettings({ spellcheck: false });
  render(<TitlePage />);
  expect(['Title', 'Author', 'Contact'].map((name) => field(name).getAttribute('spellcheck'))).toEqual(['false', 'false', 'false']);
  cleanup();
  projectStore.getState().setGlobalSettings({ spellcheck: undefined });
  render(<TitlePage />);
  expect(['Title', 'Author', 'Contact'].map((name) => field(name).getAttribute('spellcheck'))).toEqual(['true', 'true', 'true']);
});
