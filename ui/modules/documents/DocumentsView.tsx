// Reference files kept inside the project: annotated, downloaded again, deleted.
import { Download, FileText, Trash2 } from 'lucide-react';
import { memo } from 'react';
import { projectStore, useProjectStore } from '../../state/appStore';
import type { ProjectState } from '../../state/store';
import type { ProjectRecord } from '../../state/types';
import { collectionOf, isRecord, rowKeys, textOf } from '../shared/collection';
import { deleteRecord, updateRecord } from '../shared/collectionStore';
import { CollectionPage } from '../shared/CollectionPage';
import { downloadDocument, sizeLabel, uploadDocument } from './documents';
import './DocumentsView.css';

const selectDocuments = (s: ProjectState) => collectionOf(s.projectData, 'documents');

function deleteDocument(id: unknown) {
  if (window.confirm('Delete this document from the project?')) deleteRecord(projectStore, 'documents', id);
}

// Memoised, so a note typed on one card does not re-render the others.
const DocumentCard = memo(function DocumentCard({ record }: { record: ProjectRecord }) {
  const name = textOf(record, 'name');
  return (
    <div className="document-card">
      <div className="document-top">
        <div className="document-tile">
          <FileText size={24} />
        </div>
        <div className="document-heading">
          <div className="document-name" title={name}>{name}</div>
          <div className="document-size">{sizeLabel(record.size)}</div>
        </div>
      </div>
      <input dir="auto" className="document-note" type="text" aria-label="Note" placeholder="Add a note..." value={textOf(record, 'notes')}
        onChange={(e) => updateRecord(projectStore, 'documents', record.id, { notes: e.target.value })} />
      <div className="document-footer">
        <button className="document-download" onClick={() => void downloadDocument(record)}>
          <Download size={14} />
          Download
        </button>
        <button className="document-delete" onClick={() => deleteDocument(record.id)}>
          <Trash2 size={14} />
          Delete
        </button>
      </div>
    </div>
  );
});

export function DocumentsView() {
  const documents = useProjectStore(selectDocuments);
  const keys = rowKeys(documents);
  return (
    <CollectionPage heading="Project Documents" subtitle="Store important research, contracts, or reference text securely."
      buttonLabel="Upload Document" onPrimary={() => void uploadDocument(projectStore)} maxWidth={1000} icon={FileText}
      isEmpty={!documents.some(isRecord)} emptyHeading="No documents uploaded"
      emptyText="Upload PDFs or Text files to keep them with your project.">
      <div className="document-grid">
        {documents.map((record, index) => (isRecord(record) ? <DocumentCard key={keys[index]} record={record} /> : null))}
      </div>
    </CollectionPage>
  );
}
