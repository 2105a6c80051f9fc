import { Info } from 'lucide-react';
import { appWindow, showAbout } from '../host/client';
import './TitleBar.css';

const logError = (label: string) => (error: unknown) => console.error(label, error);

// The window's own title bar: the window buttons in the left inset, then the logo and the name.
// The bar and the title move the window; the logo takes no pointer events, so it counts as the title.
export function TitleBar() {
  return (
    <header className="title-bar" data-reelquill-drag-region="">
      <div className="window-buttons">
        <button className="window-button close" title="Close" aria-label="Close"
          onClick={() => appWindow.close().catch(logError('Failed to close the window'))} />
        <button className="window-button minimize" title="Minimize" aria-label="Minimize"
          onClick={() => appWindow.minimize().catch(logError('Failed to minimize the window'))} />
        <button className="window-button maximize" title="Maximize" aria-label="Maximize"
          onClick={() => appWindow.toggleMaximize().catch(logError('Failed to maximize the window'))} />
      </div>
      <div className="title-bar-title" data-reelquill-drag-region="">
        <img className="title-bar-logo" src="/logo.png" alt="Logo" draggable={false} />
        ReelQuill
      </div>
      <button className="icon-button title-bar-about" title="About ReelQuill" aria-label="About ReelQuill"
        onClick={() => showAbout().catch(logError('Failed to show the About box'))}>
        <Info size={14} />
      </button>
    </header>
  );
}
