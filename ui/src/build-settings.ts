// Build settings, baked in by Vite from config/build-settings.json (the host reads the same file).
export interface BuildSettings {
  apiBase: string;
  apiToken: string;
  webBase: string;
  updateFeedUrl: string;
  updaterPublicKey: string;
  defaultProfile: { slug: string; displayName: string };
}

declare const __ZELVO_SETTINGS__: BuildSettings;

export const buildSettings: BuildSettings = __ZELVO_SETTINGS__;
