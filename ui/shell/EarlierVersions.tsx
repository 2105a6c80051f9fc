// The dashboard's "Earlier versions": the files the project's manual saves replaced, newest first, each
// restorable as unsaved work.
import { History } from 'lucide-react';
import { useEffect, useState } from 'react';
import { listVersions, type EarlierVersion } from '../host/client';
import { useProjectStore } from '../state/appStore';
import { formatSize } from '../state/earlierVersions';
import { projectCommands } from '../state/projectCommands';

export function EarlierVersions() {
  const path = useProjectStore((s) => s.projectPath);
  // A save changes the list: asked again when the project turns clean.
  const isDirty = useProjectStore((s) => s.isDirty);
  const [versions, setVersions] = useState<EarlierVersion[] | null>(null);

  useEffect(() => {
    setVersions(null);
    if (!path) return;
    let current = true;
    listVersions(path).then(
      (list) => current && setVersions(list),
      (error) => console.error('Failed to list earlier versions', error),
    );
    return () => {
      current = false;
    };
  }, [path, isDirty]);

  if (!path || !versions) return null;
  return (
    <section className="earlier-versions" aria-label="Earlier versions">
      <h2 className="dashboard-overview">Earlier versions</h2>
      {versions.length === 0 ? (
        <p className="earlier-versions-empty">None yet: each save keeps the file it replaces here.</p>
      ) : (
        <ul className="earlier-versions-list">
          {versions.map((version) => (
            <li key={version.path} className="earlier-version">
              <History size={16} aria-hidden />
              <span className="earlier-version-time">{new Date(version.time).toLocaleString()}</span>
              <span className="earlier-version-size">{formatSize(version.size)}</span>
              <button className="earlier-version-restore" onClick={() => void projectCommands.restoreVersion(version)}>
                Restore
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
