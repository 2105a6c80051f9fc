// The breakdown's reports: a menu of them, each shown as a table in a dialog and saved as PDF or CSV by the host.
import { FileChartColumn, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { breakdownPayload, projectTitle } from '../export/exportPayload';
import * as host from '../host/client';
import type { ReportKind, ReportTable } from '../host/client';
import { projectStore } from '../state/appStore';
import { useModalKeys } from '../shell/useModalKeys';
import './ReportsPanel.css';

export const reports: { kind: ReportKind; label: string }[] = [
  { kind: 'scenes', label: 'Scene list' },
  { kind: 'cast', label: 'Cast by scene' },
  { kind: 'characters', label: 'Scenes by character' },
  { kind: 'props', label: 'Props by scene' },
  { kind: 'locations', label: 'Locations by scene' },
  { kind: 'dood', label: 'Day out of days' },
];

type ReportHost = Pick<typeof host, 'reportTable' | 'saveDialog' | 'exportReportFile' | 'message'>;

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

function currentPayload(): string {
  const { projectData } = projectStore.getState();
  return breakdownPayload(projectData, projectData.scriptContent);
}

/** Asks where, then lets the host write the report of the script as it stands now. */
export async function exportReport(kind: ReportKind, format: 'csv' | 'pdf', api: ReportHost = host): Promise<void> {
  const label = reports.find((report) => report.kind === kind)?.label ?? 'Report';
  try {
    const title = projectTitle(projectStore.getState().projectData) || 'Untitled';
    const path = await api.saveDialog({
      defaultPath: `${title} - ${label}.${format}`,
      filters: [format === 'pdf' ? { name: 'PDF Document', extensions: ['pdf'] } : { name: 'CSV Table', extensions: ['csv'] }],
    });
    if (!path) return;
    const result = await api.exportReportFile(path, currentPayload(), kind, format);
    for (const warning of result.warnings) console.error(warning);
  } catch (error) {
    console.error(`Failed to export the ${label.toLowerCase()}`, error);
    await api.message(`Failed to export the ${label.toLowerCase()}: ${reason(error)}`).catch(() => undefined);
  }
}

function ReportDialog({ kind, onClose }: { kind: ReportKind; onClose(): void }) {
  const [table, setTable] = useState<ReportTable | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  useModalKeys(true, onClose, box);
  useEffect(() => {
    let wanted = true;
    setTable(null);
    setFailure(null);
    host.reportTable(currentPayload(), kind).then(
      (answer) => wanted && setTable(answer),
      (error: unknown) => wanted && setFailure(reason(error)),
    );
    return () => {
      wanted = false;
    };
  }, [kind]);
  const label = reports.find((report) => report.kind === kind)?.label ?? 'Report';
  return (
    <div className="report-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="report-dialog" role="dialog" aria-label={label} ref={box} tabIndex={-1} data-report={kind}>
        <header className="report-header">
          <h2>{table?.title ?? label}</h2>
          <div className="report-actions">
            <button onClick={() => void exportReport(kind, 'pdf')}>Export PDF</button>
            <button onClick={() => void exportReport(kind, 'csv')}>Export CSV</button>
            <button className="report-close" aria-label="Close" onClick={onClose}><X size={18} /></button>
          </div>
        </header>
        <div className="report-body">
          {failure !== null ? (
            <div className="report-note">The report could not be made: {failure}</div>
          ) : table === null ? (
            <div className="report-note">Making the report…</div>
          ) : table.rows.length === 0 ? (
            <div className="report-note">Nothing to list yet.</div>
          ) : (
            <table className="report-table">
              <thead><tr>{table.columns.map((column, i) => <th key={i}>{column}</th>)}</tr></thead>
              <tbody>
                {table.rows.map((row, r) => <tr key={r}>{row.map((cell, c) => <td key={c}>{cell}</td>)}</tr>)}
              </tbody>
            </table>
          )}
        </div>
      </div>
    </div>
  );
}

/** The "Reports" button and its menu; the day out of days is offered once the timeline holds shooting days. */
export function ReportsMenu({ hasDays }: { hasDays: boolean }) {
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState<ReportKind | null>(null);
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (event: globalThis.MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    window.addEventListener('mousedown', close);
    window.addEventListener('keydown', escape);
    return () => {
      window.removeEventListener('mousedown', close);
      window.removeEventListener('keydown', escape);
    };
  }, [open]);
  return (
    <div className="reports-menu" ref={menu}>
      <button className="collection-page-primary" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        <FileChartColumn size={18} />
        Reports
      </button>
      {open && (
        <div className="reports-menu-list" role="menu">
          {reports.filter((report) => report.kind !== 'dood' || hasDays).map(({ kind, label }) => (
            <button key={kind} role="menuitem" data-report={kind} onClick={() => {
              setOpen(false);
              setShown(kind);
            }}>{label}</button>
          ))}
        </div>
      )}
      {shown && <ReportDialog kind={shown} onClose={() => setShown(null)} />}
    </div>
  );
}
