// The page's start-up: context menu off, theme and text size applied at once, then the
// installation profile, the window title and the first render. Any failure leaves one
// line of text in the window.
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { readFirstScreenAhead } from "../data/catalog-snapshot";
import { initInstallProfile, type InstallProfile } from "../data/install-profile";
import { isDesktop } from "../host/invoke";
import { setWindowTitle } from "../host/shell";
import { applyStoredAppearance } from "../components/appearance";
import { AppRoot } from "./app-root";
import { markAppState } from "./readiness";
import { showStartupFailure } from "./startup-failure";

export const WINDOW_TITLE_WARNING = "Não foi possível definir o título da janela:";

export interface StartupDeps {
  isDesktop: () => boolean;
  initInstallProfile: () => Promise<InstallProfile>;
  setWindowTitle: (title: string) => Promise<void>;
  render: (container: HTMLElement, onFailure: (error: unknown) => void) => void;
  /** Reads what the first screen shows, once the profile names the company (never fails). */
  readAhead: () => Promise<void>;
  /** Theme and text size, before the first render. */
  applyAppearance: () => void;
  container: () => HTMLElement | null;
}

function cancelContextMenu(event: Event): void {
  event.preventDefault();
}

function renderApp(container: HTMLElement, onFailure: (error: unknown) => void, app: ReactNode = <AppRoot />): void {
  // A crash while rendering must end on the failure page too, never a blank window.
  createRoot(container, { onUncaughtError: (error) => onFailure(error) }).render(<StrictMode>{app}</StrictMode>);
}

export const defaultStartupDeps: StartupDeps = {
  isDesktop,
  initInstallProfile,
  setWindowTitle,
  render: (container, onFailure) => renderApp(container, onFailure),
  readAhead: readFirstScreenAhead,
  applyAppearance: () => applyStoredAppearance(),
  container: () => document.getElementById("root"),
};

export function fail(error: unknown): void {
  console.error(error);
  showStartupFailure(error);
  markAppState("failed");
}

export async function startApplication(deps: StartupDeps = defaultStartupDeps): Promise<void> {
  const desktop = deps.isDesktop();
  if (desktop) document.addEventListener("contextmenu", cancelContextMenu);
  try {
    deps.applyAppearance();
    if (desktop) {
      const profile = await deps.initInstallProfile();
      const readAhead = deps.readAhead();
      try {
        await deps.setWindowTitle(profile.displayName);
      } catch (error) {
        console.warn(WINDOW_TITLE_WARNING, error);
      }
      // A few kilobytes: the first render can then show the catalogue's first screen.
      await readAhead;
    }
    const container = deps.container();
    if (!container) throw new Error('Elemento "root" não encontrado.');
    deps.render(container, fail);
  } catch (error) {
    fail(error);
  }
}
