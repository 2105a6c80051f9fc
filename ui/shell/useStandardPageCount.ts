// The dashboard's page count in the Standard layout: the host's page layout engine counts the pages,
// so the number is the PDF's. Asked again a moment after the script or the paper changes; an answer to
// an older question is dropped, so the last one wins.
import { useEffect, useState } from 'react';
import { layoutPayload } from '../export/exportPayload';
import * as host from '../host/client';
import { pageSettingsOf } from '../state/pageLayout';
import type { ProjectData } from '../state/types';

const settleMs = 200;

interface Count {
  script: unknown;
  paper: string;
  pages: number;
}

// The last count answered, so that coming back to the dashboard shows it at once.
let lastCount: Count | null = null;

// null until the host has answered for this project's script (the caller shows its estimate), and
// always in the Classic layout.
export function useStandardPageCount(script: unknown, metadata: unknown, layoutPages = host.layoutPages): number | null {
  const settings = pageSettingsOf(metadata);
  const standard = settings.pageLayout === 'standard';
  const paper = `${settings.paperSize} ${settings.sceneNumbers}`;
  const [count, setCount] = useState<Count | null>(() =>
    lastCount && lastCount.script === script && lastCount.paper === paper ? lastCount : null,
  );
  const known = count !== null && count.script === script && count.paper === paper;

  useEffect(() => {
    if (!standard || known) return;
    let wanted = true;
    const ask = () => {
      layoutPages(layoutPayload({ metadata } as ProjectData, script)).then(
        (answer) => {
          if (!wanted) return;
          lastCount = { script, paper, pages: answer.pages };
          setCount(lastCount);
        },
        (error: unknown) => console.error('Failed to count the pages', error),
      );
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The first question waits for the frame that shows the estimate: writing a long script out as the
    // payload would otherwise delay the dashboard of a project just opened.
    const frame = count === null ? requestAnimationFrame(() => (timer = setTimeout(ask, 0))) : undefined;
    if (frame === undefined) timer = setTimeout(ask, settleMs);
    return () => {
      wanted = false;
      if (frame !== undefined) cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
    // `metadata` counts only through `paper`: a title typed on the dashboard asks nothing.
  }, [standard, known, script, paper, layoutPages]);

  return standard && count ? count.pages : null;
}
