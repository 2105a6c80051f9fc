import { Download } from 'lucide-react';
import { useEffect, useRef } from 'react';

interface Props {
  open: boolean;
  onToggle(): void;
  onClose(): void;
  onExportPdf(): void;
  onExportTxt(): void;
  onExportFountain(): void;
  onExportFdx(): void;
}

// The toolbar's export button and its drop-down; a press anywhere outside both, or Escape, closes it.
export function ExportMenu({ open, onToggle, onClose, onExportPdf, onExportTxt, onExportFountain, onExportFdx }: Props) {
  const anchor = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!anchor.current?.contains(event.target as Node)) onClose();
    };
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    document.addEventListener('keydown', closeOnEscape);
    return () => {
      document.removeEventListener('mousedown', closeOutside);
      document.removeEventListener('keydown', closeOnEscape);
    };
  }, [open, onClose]);

  return (
    <div className="export-anchor" ref={anchor}>
      <button className="icon-button" title="Export Options" aria-label="Export Options" onClick={onToggle}>
        <Download size={18} />
      </button>
      {open && (
        <div className="export-menu" role="menu">
          <button role="menuitem" onClick={onExportPdf}>Export PDF</button>
          <button role="menuitem" onClick={onExportTxt}>Export TXT</button>
          <button role="menuitem" onClick={onExportFountain}>Export Fountain</button>
          <button role="menuitem" onClick={onExportFdx}>Export FDX</button>
        </div>
      )}
    </div>
  );
}
