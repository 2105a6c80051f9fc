import { useEffect } from 'react';
import { useProjectStore } from '../state/appStore';
import type { GlobalSettings, Theme } from '../state/types';

export function themeOf(settings: GlobalSettings): Theme {
  return settings.theme === 'dark' ? 'dark' : 'light';
}

// One theme value for the whole interface: the stored setting, applied at start and whenever the
// toolbar button or the settings dialog changes it.
export function useThemeSync(): void {
  const theme = useProjectStore((s) => themeOf(s.globalSettings));
  useEffect(() => {
    document.documentElement.setAttribute('data-theme', theme);
  }, [theme]);
}
