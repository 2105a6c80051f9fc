import { X } from 'lucide-react';
import { useRef, useState } from 'react';
import { useModalKeys } from '../shell/useModalKeys';
import { projectStore, useProjectStore } from '../state/appStore';
import { pageLayoutChoices, pageSettingsOf, paperSizeChoices } from '../state/pageLayout';
import { exportPdf } from './exporters';
import { defaultExportOptions, type ExportOptions } from './exportPayload';
import './ExportDialog.css';

const rows: Array<[Exclude<keyof ExportOptions, 'includeCreditFooter'>, string]> = [
  ['includeTitlePage', 'Include Title Page'],
  ['includeScript', 'Include Script Document'],
  ['includeCharacters', 'Include Characters Portfolio'],
  ['includeProps', 'Include Props List'],
  ['includeLocations', 'Include Locations List'],
];

interface Props {
  isOpen: boolean;
  onClose(): void;
}

// Always mounted while the app runs, so the choices stay from one opening to the next. The script is
// read from the store when the export starts: subscribing to it would redraw the window on every keystroke.
export function ExportDialog({ isOpen, onClose }: Props) {
  const [options, setOptions] = useState<ExportOptions>(defaultExportOptions);
  const box = useRef<HTMLDivElement>(null);
  // The layout is the project's own: choosing one here changes the project, as the settings dialog does.
  const metadata = useProjectStore((s) => s.projectData.metadata);
  const updateMetadata = useProjectStore((s) => s.updateMetadata);
  // Opened from the export menu, whose item is gone by then: the focus goes back to the menu's button.
  useModalKeys(isOpen, onClose, box, () => document.querySelector<HTMLElement>('.export-anchor > button'));
  if (!isOpen) return null;
  const page = pageSettingsOf(metadata);
  const standard = page.pageLayout === 'standard';

  const exportNow = () => {
    onClose();
    const { projectData } = projectStore.getState();
    void exportPdf(projectData, projectData.scriptContent, options);
  };

  return (
    <div className="export-overlay">
      <div className="export-box" role="dialog" aria-label="Export PDF" ref={box} tabIndex={-1} style={{ outline: 'none' }}>
        <button className="export-close" aria-label="Close" onClick={onClose}>
          <X size={20} />
        </button>
        <h2>Export PDF</h2>
        <div className="export-rows">
          {rows.map(([flag, label]) => (
            <label key={flag} className="export-row">
              <input type="checkbox" checked={options[flag]} onChange={() => setOptions({ ...options, [flag]: !options[flag] })} />
              {label}
            </label>
          ))}
        </div>
        <div className="export-page">
          <label className="export-field">
            Page Layout
            <select className="dashboard-input export-select field-select" value={page.pageLayout}
              onChange={(e) => updateMetadata({ pageLayout: e.target.value === 'standard' ? 'standard' : 'classic' })}>
              {pageLayoutChoices.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
            </select>
          </label>
          {standard && (
            <>
              <label className="export-field">
                Paper Size
                <select className="dashboard-input export-select field-select" value={page.paperSize}
                  onChange={(e) => updateMetadata({ paperSize: e.target.value === 'a4' ? 'a4' : 'letter' })}>
                  {paperSizeChoices.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
                </select>
              </label>
              <label className="export-row">
                <input type="checkbox" checked={page.sceneNumbers} onChange={(e) => updateMetadata({ sceneNumbers: e.target.checked })} />
                Scene Numbers
              </label>
              <label className="export-row">
                <input type="checkbox" checked={options.includeCreditFooter}
                  onChange={() => setOptions({ ...options, includeCreditFooter: !options.includeCreditFooter })} />
                Include Credit Footer
              </label>
            </>
          )}
        </div>
        <div className="export-buttons">
          <button className="export-cancel" onClick={onClose}>Cancel</button>
          <button className="export-now" onClick={exportNow}>Export Now</button>
        </div>
      </div>
    </div>
  );
}
