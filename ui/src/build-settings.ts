// Build settings, baked in by Vite from config/build-settings.json (the host reads the same file).
export interface BuildSettings {
  apiBase: string;
  apiToken: string;
  webBase: string;
  updateFeedUrl: string;
  updaterPublicKey: string;
  defaultProfile: { slug: string; displayName: string };
}

type ServerAddresses = Partial<Pick<BuildSettings, "apiBase" | "webBase" | "updateFeedUrl">>;

declare const __ZELVO_SETTINGS__: BuildSettings;

declare global {
  interface Window {
    // Set by the host only when WebDriver drives it: the end-to-end tests' stand-in server.
    __ZELVO_AUTOMATION_SETTINGS__?: ServerAddresses;
  }
}

function withAutomationOverride(settings: BuildSettings): BuildSettings {
  const override = typeof window !== "undefined" ? window.__ZELVO_AUTOMATION_SETTINGS__ : undefined;
  return override ? { ...settings, ...override } : settings;
}

export const buildSettings: BuildSettings = withAutomationOverride(__ZELVO_SETTINGS__);
