// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openDialog, readFile } from '../../host/client';
import { projectStore } from '../../state/appStore';
import { defaultProjectData } from '../../state/defaults';
import type { ProjectData } from '../../state/types';
import { charactersModule, CharactersView } from '../characters/CharactersView';
import { locationsModule, LocationsView } from '../locations/LocationsView';
import { propsModule, PropsView } from '../props/PropsView';

// The record pages ask for the scene model too; here it never answers.
vi.mock('../../host/client', () => ({ openDialog: vi.fn(), readFile: vi.fn(), sceneModel: () => new Promise(() => {}) }));

const state = () => projectStore.getState();
const load = (changes: Partial<ProjectData> = {}) => act(() => state().setProjectData({ ...defaultProjectData(), ...changes }));
const rows = () => Array.from(document.querySelectorAll('.list-row'));
const rowText = (index: number) =>
  [rows()[index]?.querySelector('.list-row-title')?.textContent, rows()[index]?.querySelector('.list-row-subtitle')?.textContent];

beforeEach(() => load());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const modules = [
  {
    View: CharactersView, module: charactersModule, heading: 'Characters',
    created: { name: 'New Character', role: '', age: '', description: '', notes: '', photoDataUrl: null },
    subLine: 'No role set', labels: ['ROLE / ARCHETYPE', 'AGE / DEMOGRAPHIC', 'Physical Description & Traits', 'Story Arc & Notes'],
    empty: 'No characters yet. Click + to add one.', none: 'Select a character or add a new one.',
    deleteLabel: 'Delete Character', question: 'Delete this character?', caption: 'Upload Photo',
  },
  {
    View: LocationsView, module: locationsModule, heading: 'Locations',
    created: { name: 'New Location', type: 'INT.', timeOfDay: 'DAY', description: '', address: '', notes: '', photoDataUrl: null },
    subLine: 'INT. New Location - DAY',
    labels: ['INT / EXT', 'TIME OF DAY', 'Address / Real Location', 'Visual Description', 'Shooting Notes'],
    empty: 'No locations yet. Click + to add one.', none: 'Select a location or add a new one.',
    deleteLabel: 'Delete Location', question: 'Delete this location?', caption: 'Upload Location Photo',
  },
  {
    View: PropsView, module: propsModule, heading: 'Props & Costumes',
    created: { name: 'New Prop', category: 'Prop', owner: '', description: '', notes: '', photoDataUrl: null },
    subLine: 'Prop', labels: ['CATEGORY', 'OWNER / CHARACTER', 'Visual Description', 'Procurement Notes'],
    empty: 'No items yet. Click + to add one.', none: 'Select an item or add a new one.',
    deleteLabel: 'Delete Item', question: 'Delete this item?', caption: 'Upload Photo',
  },
];

describe.each(modules)('$heading', ({ View, module, heading, created, subLine, labels, empty, none, deleteLabel, question, caption }) => {
  it('appends a default record, selects it and shows its detail', () => {
    const existing = { id: 'old', name: 'Kept', extra: 1 };
    load({ [module.key]: [existing] });
    render(<View />);
    expect(screen.getByRole('heading', { name: heading })).toBeTruthy();
    expect(screen.getByText(none)).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    const list = state().projectData[module.key];
    expect(list[0]).toBe(existing);
    expect(list[1]).toEqual({ id: expect.stringMatching(/^\d{13}$/), ...created });
    expect(Object.keys(list[1]!)).toEqual(['id', ...Object.keys(created)]); // written in the documented order
    expect(state().isDirty).toBe(true);
    expect(rowText(1)).toEqual([created.name, subLine]);
    expect(rows()[1]?.classList.contains('selected')).toBe(true);
    expect((screen.getByPlaceholderText(module.namePlaceholder) as HTMLInputElement).value).toBe(created.name);
    for (const label of labels) expect(screen.getByLabelText(label)).toBeTruthy();
    expect(screen.getByText(caption)).toBeTruthy();
  });

  it('deletes only after confirmation and then shows the no-selection text', () => {
    load({ [module.key]: [{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }, { id: 'c', name: 'C' }] });
    render(<View />);
    fireEvent.click(rows()[1]!);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);

    fireEvent.click(screen.getByRole('button', { name: deleteLabel }));
    expect(confirm).toHaveBeenLastCalledWith(question);
    expect(state().projectData[module.key].map((r) => r.id)).toEqual(['a', 'b', 'c']);
    expect(rows()[1]?.classList.contains('selected')).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: deleteLabel }));
    expect(state().projectData[module.key].map((r) => r.id)).toEqual(['a', 'c']);
    expect(screen.getByText(none)).toBeTruthy();
  });

  it.each([
    ['missing', undefined],
    ['not a list', { 0: { id: 'x' } }],
  ])('a collection that is %s shows the empty text; adding creates the list', (_, stored) => {
    const data = { ...defaultProjectData(), [module.key]: stored } as ProjectData;
    if (stored === undefined) delete data[module.key];
    act(() => state().setProjectData(data));
    render(<View />);
    expect(screen.getByText(empty)).toBeTruthy();
    expect(state().projectData[module.key]).toEqual(stored); // showing it rewrites nothing
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(state().projectData[module.key]).toHaveLength(1);
  });
});

describe('editing fields', () => {
  it.each([
    { View: CharactersView, key: 'characters', label: 'ROLE / ARCHETYPE', value: 'Mentor', field: 'role', subLine: 'Mentor' },
    { View: CharactersView, key: 'characters', label: 'ROLE / ARCHETYPE', value: '', field: 'role', subLine: 'No role set' },
    { View: LocationsView, key: 'locations', label: 'INT / EXT', value: 'INT./EXT.', field: 'type', subLine: 'INT./EXT. Dock - NIGHT' },
    { View: LocationsView, key: 'locations', label: 'TIME OF DAY', value: '', field: 'timeOfDay', subLine: 'EXT. Dock - ' },
    { View: PropsView, key: 'props', label: 'OWNER / CHARACTER', value: 'John', field: 'owner', subLine: 'Costume (John)' },
    { View: PropsView, key: 'props', label: 'OWNER / CHARACTER', value: '', field: 'owner', subLine: 'Costume' },
    { View: PropsView, key: 'props', label: 'CATEGORY', value: 'Special FX', field: 'category', subLine: 'Special FX (Ann)' },
  ] as const)('$key: $label := "$value" shows "$subLine"', ({ View, key, label, value, field, subLine }) => {
    const record = { id: 'r', name: 'Dock', role: 'Lead', type: 'EXT.', timeOfDay: 'NIGHT', category: 'Costume', owner: 'Ann', future: [1] };
    load({ [key]: [record] });
    render(<View />);
    fireEvent.click(rows()[0]!);
    fireEvent.change(screen.getByLabelText(label), { target: { value } });
    expect(state().projectData[key][0]).toEqual({ ...record, [field]: value });
    expect(state().isDirty).toBe(true);
    expect(rowText(0)[1]).toBe(subLine);
  });

  it('shows wrongly typed or unknown values as they are without rewriting them until edited', () => {
    const odd = { id: 'x', name: 42, type: 'SPACE', timeOfDay: null, description: ['?'], extra: { kept: true } };
    load({ locations: [odd] });
    const before = state().projectData;
    render(<LocationsView />);
    fireEvent.click(rows()[0]!);
    expect(rowText(0)).toEqual(['', 'SPACE  - ']);
    expect((screen.getByLabelText('INT / EXT') as HTMLSelectElement).value).toBe('SPACE');
    expect((screen.getByPlaceholderText('Location Name') as HTMLInputElement).value).toBe('');
    expect(state().projectData).toBe(before);

    fireEvent.change(screen.getByLabelText('Shooting Notes'), { target: { value: 'permit' } });
    expect(state().projectData.locations[0]).toEqual({ ...odd, notes: 'permit' });
    fireEvent.change(screen.getByLabelText('INT / EXT'), { target: { value: 'EXT.' } });
    expect(state().projectData.locations[0]?.type).toBe('EXT.');
  });

  it('forgets the selection when the view is left and shown again', () => {
    load({ props: [{ id: 'p', name: 'Hat', category: 'Costume' }] });
    const { unmount } = render(<PropsView />);
    fireEvent.click(rows()[0]!);
    expect(screen.queryByText('Select an item or add a new one.')).toBeNull();
    unmount();
    render(<PropsView />);
    expect(screen.getByText('Select an item or add a new one.')).toBeTruthy();
  });
});

describe('pictures', () => {
  it('attaches the chosen file to the selected record and shows it in the row and the photo box', async () => {
    vi.mocked(openDialog).mockResolvedValue('/shots/face.PNG');
    vi.mocked(readFile).mockResolvedValue(new Uint8Array([1]));
    load({ characters: [{ id: 'a', name: 'Ana', photoDataUrl: null }, { id: 'b', name: 'Ben', photoDataUrl: null }] });
    render(<CharactersView />);
    fireEvent.click(rows()[1]!);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Upload Photo' })));

    expect(vi.mocked(openDialog)).toHaveBeenCalledWith({ filters: [{ name: 'Images', extensions: ['png', 'jpeg', 'jpg', 'webp'] }], multiple: false });
    expect(state().projectData.characters[1]).toEqual({ id: 'b', name: 'Ben', photoDataUrl: 'data:image/png;base64,AQ==' });
    const images = screen.getAllByRole('img', { name: 'Ben' });
    expect(images).toHaveLength(2);
    for (const img of images) expect(img.getAttribute('src')).toBe('data:image/png;base64,AQ==');
  });

  // A large picture re-set or rebuilt on every keystroke makes typing slow.
  it('leaves the image elements untouched while another field is typed in', () => {
    const big = `data:image/jpeg;base64,${'A'.repeat(300_000)}`;
    load({ locations: [{ id: 'a', name: 'Pier', photoDataUrl: big }, { id: 'b', name: 'Mill', photoDataUrl: big }] });
    render(<LocationsView />);
    fireEvent.click(rows()[0]!);
    const before = screen.getAllByRole('img');
    expect(before).toHaveLength(3);
    const observer = new MutationObserver(() => {});
    for (const img of before) observer.observe(img, { attributes: true });

    for (const text of ['W', 'Wi', 'Win', 'Wind']) fireEvent.change(screen.getByLabelText('Visual Description'), { target: { value: text } });

    expect(observer.takeRecords()).toEqual([]);
    const after = screen.getAllByRole('img');
    expect(after.length === before.length && after.every((img, i) => img === before[i])).toBe(true);
    expect(state().projectData.locations[0]?.description).toBe('Wind');
  });
});

// The rows are drawn in groups, each skipped while none of its records changed.
describe('a list longer than one group of rows', () => {
  it('moves the selection between groups and shows edits and deletions in whichever group they fall', () => {
    const people = Array.from({ length: 70 }, (_, i) => ({ id: `p${i}`, name: `Person ${i}`, role: '' }));
    load({ characters: people });
    render(<CharactersView />);
    const titles = () => rows().map((r) => r.querySelector('.list-row-title')?.textContent);
    const selected = () => rows().flatMap((r, i) => (r.classList.contains('selected') ? [i] : []));

    fireEvent.click(rows()[5]!);
    fireEvent.click(rows()[40]!);
    expect(selected()).toEqual([40]);
    fireEvent.change(screen.getByPlaceholderText('Character Name'), { target: { value: 'Renamed' } });
    expect(rowText(40)).toEqual(['Renamed', 'No role set']);

    vi.spyOn(window, 'confirm').mockReturnValue(true);
    fireEvent.click(rows()[10]!);
    fireEvent.click(screen.getByRole('button', { name: 'Delete Character' }));
    const expected = people.map((p) => (p.id === 'p40' ? 'Renamed' : p.name)).filter((_, i) => i !== 10);
    expect(titles()).toEqual(expected);
    expect(selected()).toEqual([]);

    act(() => state().updateProjectData({ characters: state().projectData.characters.map((c, i) => (i === 68 ? { ...c, role: 'Extra' } : c)) }));
    expect(rowText(68)).toEqual(['Person 69', 'Extra']);
  });
});

// A long name was cut off in a one-line field at narrow windows; it now wraps, and stays one line of text.
describe('the name field', () => {
  it('shows a long name whole and keeps it free of line breaks', () => {
    const name = 'Margaret Elizabeth Okonkwo-Castellanos the Younger';
    load({ characters: [{ id: 'a', name }] });
    render(<CharactersView />);
    fireEvent.click(rows()[0]!);
    const field = screen.getByPlaceholderText('Character Name') as HTMLTextAreaElement;
    expect(field.tagName).toBe('TEXTAREA');
    expect(field.value).toBe(name);

    expect(fireEvent.keyDown(field, { key: 'Enter' })).toBe(false); // the default, a line break, is prevented
    fireEvent.change(field, { target: { value: 'Margaret\nOkonkwo\r\nCastellanos' } });
    expect(state().projectData.characters[0]?.name).toBe('Margaret Okonkwo Castellanos');
  });
});
