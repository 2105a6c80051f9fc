import { Keyboard, X } from 'lucide-react';
import { useRef } from 'react';
import { useProjectStore } from '../state/appStore';
import { keptVersions } from '../state/projectFiles';
import { defaultPageLayout, headingSpacingChoices, pageLayoutChoices, pageSettingsOf, paperSizeChoices } from '../state/pageLayout';
import { showShortcutsEvent } from './ShortcutsSheet';
import { themeOf } from './theme';
import { useModalKeys } from './useModalKeys';
import './SettingsDialog.css';

const autoSaveChoices = [
  [0, 'Off'],
  [1, 'Every 1 Minute'],
  [5, 'Every 5 Minutes'],
  [10, 'Every 10 Minutes'],
] as const;

const keepVersionsChoices = [
  [0, 'Off'],
  [5, '5'],
  [10, '10'],
  [20, '20'],
  [50, '50'],
] as const;

export const currencyChoices = [
  ['$', '$ (USD/CAD/AUD)'],
  ['€', '€ (EUR)'],
  ['£', '£ (GBP)'],
  ['¥', '¥ (JPY/CNY)'],
  ['₹', '₹ (INR)'],
  ['Fr', 'Fr (CHF)'],
  ['kr', 'kr (SEK/NOK)'],
  ['₽', '₽ (RUB)'],
  ['R$', 'R$ (BRL)'],
  ['₩', '₩ (KRW)'],
] as const;

// Every control writes its setting the moment it changes; there is no OK or Cancel.
export function SettingsDialog() {
  const isOpen = useProjectStore((s) => s.isSettingsOpen);
  const settings = useProjectStore((s) => s.globalSettings);
  const setGlobalSettings = useProjectStore((s) => s.setGlobalSettings);
  const setSettingsOpen = useProjectStore((s) => s.setSettingsOpen);
  const projectOpen = useProjectStore((s) => s.currentView !== 'home');
  const metadata = useProjectStore((s) => s.projectData.metadata);
  const updateMetadata = useProjectStore((s) => s.updateMetadata);
  const box = useRef<HTMLDivElement>(null);
  useModalKeys(isOpen, () => setSettingsOpen(false), box);
  if (!isOpen) return null;

  const fontSize = settings.fontSize ?? 16;
  const page = pageSettingsOf(metadata);
  return (
    <div className="settings-overlay">
      <div className="settings-box" role="dialog" aria-label="ReelQuill Settings" ref={box} tabIndex={-1} style={{ outline: 'none' }}>
        <div className="settings-header">
          <h2>ReelQuill Settings</h2>
          <button className="icon-button" aria-label="Close" onClick={() => setSettingsOpen(false)}>
            <X size={18} />
          </button>
        </div>
        <div className="settings-body">
          <section>
            <h3>Global Preferences</h3>
            <div className="settings-fields">
              <div className="settings-pair">
                <div className="settings-field">
                  <div className="settings-label">Auto-Save Interval</div>
                  <select className="dashboard-input settings-select field-select" aria-label="Auto-Save Interval"
                    value={String(settings.autoSave)}
                    onChange={(e) => setGlobalSettings({ autoSave: parseInt(e.target.value, 10) })}>
                    {autoSaveChoices.map(([value, label]) => (
                      <option key={value} value={String(value)}>{label}</option>
                    ))}
                  </select>
                </div>
                <div className="settings-field">
                  <div className="settings-label">Theme</div>
                  <select className="dashboard-input settings-select field-select" aria-label="Theme" value={themeOf(settings)}
                    onChange={(e) => setGlobalSettings({ theme: e.target.value === 'dark' ? 'dark' : 'light' })}>
                    <option value="light">Light Mode</option>
                    <option value="dark">Dark Mode</option>
                  </select>
                </div>
              </div>
              {/* Half a row, as the fields in pairs are. */}
              <div className="settings-pair">
                <div className="settings-field">
                  <div className="settings-label">Earlier Versions Kept per Project</div>
                  <select className="dashboard-input settings-select field-select" aria-label="Earlier Versions Kept per Project"
                    value={String(keptVersions(settings))}
                    onChange={(e) => setGlobalSettings({ keepVersions: parseInt(e.target.value, 10) })}>
                    {keepVersionsChoices.map(([value, label]) => <option key={value} value={String(value)}>{label}</option>)}
                    {!keepVersionsChoices.some(([value]) => value === keptVersions(settings)) && (
                      <option value={String(keptVersions(settings))}>{keptVersions(settings)}</option>
                    )}
                  </select>
                </div>
              </div>
              <div className="settings-field">
                <div className="settings-label">Editor Font Size</div>
                <div className="settings-slider-row">
                  <input type="range" min={12} max={24} step={1} aria-label="Editor Font Size" value={fontSize}
                    onChange={(e) => setGlobalSettings({ fontSize: parseInt(e.currentTarget.value, 10) })} />
                  <span className="settings-slider-value">{fontSize}px</span>
                </div>
              </div>
              <div className="settings-pair">
                <div className="settings-field">
                  <div className="settings-label">Spellcheck</div>
                  <label className="settings-check-row">
                    <input type="checkbox" aria-label="Enable Browser Spellcheck" checked={settings.spellcheck !== false}
                      onChange={(e) => setGlobalSettings({ spellcheck: e.target.checked })} />
                    <span>Enable Browser Spellcheck</span>
                  </label>
                </div>
                <div className="settings-field">
                  <div className="settings-label">Page layout for new projects</div>
                  <select className="dashboard-input settings-select field-select" aria-label="Page layout for new projects"
                    value={defaultPageLayout(settings)}
                    onChange={(e) => setGlobalSettings({ defaultPageLayout: e.target.value === 'standard' ? 'standard' : 'classic' })}>
                    {pageLayoutChoices.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
                  </select>
                </div>
              </div>
            </div>
          </section>
          <section>
            <h3>Project Specific</h3>
            <div className="settings-fields">
              <div className="settings-pair">
                <div className="settings-field">
                  <div className="settings-label">Budget Currency Symbol</div>
                  <select className="dashboard-input settings-select field-select" aria-label="Budget Currency Symbol"
                    value={settings.currency || '₹'} onChange={(e) => setGlobalSettings({ currency: e.target.value })}>
                    {currencyChoices.map(([symbol, label]) => (
                      <option key={symbol} value={symbol}>{label}</option>
                    ))}
                  </select>
                </div>
                {/* The page layout belongs to the open project; the home screen has none. */}
                {projectOpen && (
                  <div className="settings-field">
                    <div className="settings-label">Page Layout</div>
                    <select className="dashboard-input settings-select field-select" aria-label="Page Layout" value={page.pageLayout}
                      onChange={(e) => updateMetadata({ pageLayout: e.target.value === 'standard' ? 'standard' : 'classic' })}>
                      {pageLayoutChoices.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
                    </select>
                  </div>
                )}
              </div>
              {projectOpen && page.pageLayout === 'standard' && (
                <div className="settings-pair">
                  <div className="settings-field">
                    <div className="settings-label">Paper Size</div>
                    <select className="dashboard-input settings-select field-select" aria-label="Paper Size" value={page.paperSize}
                      onChange={(e) => updateMetadata({ paperSize: e.target.value === 'a4' ? 'a4' : 'letter' })}>
                      {paperSizeChoices.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
                    </select>
                  </div>
                  <div className="settings-field">
                    <div className="settings-label">Scene Numbers</div>
                    <label className="settings-check-row">
                      <input type="checkbox" aria-label="Scene Numbers" checked={page.sceneNumbers}
                        onChange={(e) => updateMetadata({ sceneNumbers: e.target.checked })} />
                      <span>In both margins</span>
                    </label>
                  </div>
                </div>
              )}
              {projectOpen && page.pageLayout === 'standard' && (
                <div className="settings-pair">
                  <div className="settings-field">
                    <div className="settings-label">Blank Lines Before Scene Headings</div>
                    <select className="dashboard-input settings-select field-select" aria-label="Blank Lines Before Scene Headings"
                      value={page.headingSpacing} onChange={(e) => updateMetadata({ headingSpacing: e.target.value === '1' ? 1 : 2 })}>
                      {headingSpacingChoices.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
                    </select>
                  </div>
                </div>
              )}
              {projectOpen && (
                <div className="settings-pair">
                  <div className="settings-field">
                    <div className="settings-label">Continued Speeches</div>
                    <label className="settings-check-row">
                      <input type="checkbox" aria-label="Add (CONT'D) to continued speeches" checked={page.autoContd}
                        onChange={(e) => updateMetadata({ autoContd: e.target.checked })} />
                      <span>Add (CONT'D) to continued speeches</span>
                    </label>
                  </div>
                </div>
              )}
            </div>
          </section>
          <button className="settings-shortcuts-button" onClick={() => {
            setSettingsOpen(false);
            window.dispatchEvent(new Event(showShortcutsEvent));
          }}>
            <Keyboard size={16} />
            <span>Keyboard Shortcuts</span>
          </button>
        </div>
      </div>
    </div>
  );
}
