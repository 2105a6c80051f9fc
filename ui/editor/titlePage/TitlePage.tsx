// The title page sheet above the script: title, author, contact and draft date, written straight into the metadata.
import { memo, type ChangeEvent } from 'react';
import { useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import { spellcheckOn } from '../editorSettings';
import './TitlePage.css';

// An absent or non-text value shows as an empty control.
const text = (value: unknown) => (typeof value === 'string' ? value : '');

const selectTitle = (state: ProjectState) => text(state.projectData.metadata?.title);
const selectAuthor = (state: ProjectState) => text(state.projectData.metadata?.author);
const selectContact = (state: ProjectState) => text(state.projectData.metadata?.contact);
const selectDraftDate = (state: ProjectState) => text(state.projectData.metadata?.draftDate);
const selectSpellcheck = (state: ProjectState) => spellcheckOn(state.globalSettings);
const selectUpdateMetadata = (state: ProjectState) => state.updateMetadata;

export const contactHint = 'Contact Info\nPhone / Email\nAddress';
export const draftDateHint = 'Draft Date';

function TitlePageBody() {
  const title = useProjectStore(selectTitle);
  const author = useProjectStore(selectAuthor);
  const contact = useProjectStore(selectContact);
  const draftDate = useProjectStore(selectDraftDate);
  const spellcheck = useProjectStore(selectSpellcheck);
  const updateMetadata = useProjectStore(selectUpdateMetadata);

  const field = (key: 'title' | 'author' | 'contact' | 'draftDate') => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
    updateMetadata({ [key]: event.target.value });

  return (
    <div className="title-page">
      <div className="title-page-column">
        <input dir="auto" className="title-page-title" aria-label="Title" placeholder="UNTITLED" spellCheck={spellcheck}
          value={title} onChange={field('title')} />
        <div className="title-page-byline">
          <span className="title-page-label">Written by</span>
          <input dir="auto" className="title-page-author" aria-label="Author" placeholder="Author Name" spellCheck={spellcheck}
            value={author} onChange={field('author')} />
        </div>
      </div>
      <textarea dir="auto" className="title-page-contact" aria-label="Contact" placeholder={contactHint} spellCheck={spellcheck}
        value={contact} onChange={field('contact')} />
      <textarea dir="auto" className="title-page-draft-date" aria-label="Draft Date" placeholder={draftDateHint} spellCheck={spellcheck}
        value={draftDate} onChange={field('draftDate')} />
    </div>
  );
}

// It reads the store itself, so the script view rendering again (the element under the cursor changed) skips it:
// each render writes its inputs' attributes again.
export const TitlePage = memo(TitlePageBody);
