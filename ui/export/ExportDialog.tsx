import { X } from 'lucide-react';
import { useRef, useState } from 'react';
import { useModalKeys } from '../shell/useModalKeys';
import { projectStore } from '../state/appStore';
import { exportPdf } from './exporters';
import { defaultExportOptions, type ExportOptions } from './exportPayload';
import './ExportDialog.css';

const rows: Array<[keyof ExportOptions, string]> = [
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
  // Opened from the export menu, whose item is gone by then: the focus goes back to the menu's button.
  useModalKeys(isOpen, onClose, box, () => document.querySelector<HTMLElement>('.export-anchor > button'));
  if (!isOpen) return null;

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
        <div className="export-buttons">
          <button className="export-cancel" onClick={onClose}>Cancel</button>
          <button className="export-now" onClick={exportNow}>Export Now</button>
        </div>
      </div>
    </div>
  );
}
