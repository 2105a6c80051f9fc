import { describe, expect, it } from 'vitest';
import { importedProjectData } from './scriptImport';
import { newProjectData } from './newProjectData';

const document = { type: 'doc', content: [{ type: 'action', content: [{ type: 'text', text: 'Rain.' }] }] };

describe('importedProjectData', () => {
  it.each([
    ['the title page gives the title and the other fields, notes as titleNotes',
      { title: 'Rain', credit: 'Written by', author: 'Ann', source: 'A story', draftDate: 'May', contact: 'ann@x.org', copyright: '(c) Ann', notes: 'Draft 2' },
      { title: 'Rain', credit: 'Written by', author: 'Ann', source: 'A story', draftDate: 'May', contact: 'ann@x.org', copyright: '(c) Ann', titleNotes: 'Draft 2' }],
    ['no title page: the file name, and no empty fields', {}, { title: 'Rain Draft' }],
    ['an empty title counts as none', { title: '', author: 'Ann' }, { title: 'Rain Draft', author: 'Ann' }],
  ])('%s', (_, titlePage, expected) => {
    const data = importedProjectData({ name: 'Rain Draft', document, titlePage });
    const base = newProjectData();
    expect(data).toEqual({ ...base, metadata: { ...base.metadata, ...expected }, scriptContent: document });
  });

  it('takes the page layout the settings choose for new projects', () => {
    const data = importedProjectData({ name: 'Rain', document, titlePage: {} }, { defaultPageLayout: 'standard' });
    expect(data.metadata.pageLayout).toBe('standard');
  });
});
