import { useEffect } from 'react';
import { setAppearance } from '../host/client';
import { useProjectStore } from '../state/appStore';
import type { GlobalSettings, Theme } from '../state/types';

export function themeOf(settings: GlobalSettings): Theme {
  return settings.theme === 'dark' ? 'dark' : 'light';
}

// One theme value for the whole interface: the stored setting, applied at start and whenever the
// toolbar button or the settings dialog changes it. The host paints the window's backdrop behind the
// translucent panels, so it hears every change too.
export function useThemeSync(): void {
  const theme = useProjectStore((s) => themeOf(s.globalSettings));
  useEffect(() => {
    document.documentElement.setAttribute('data-theme', theme);
    setAppearance(theme === 'dark').catch((error) => console.error('Failed to report the theme to the window', error));
  }, [theme]);
}
