// Whether the catalogue server can be reached. The engine's online flag alone is not
// trusted: the server itself is probed. A forced offline mode, kept per company in
// local storage, makes the program behave as if there were no network.
import { buildSettings } from "../build-settings";
import { isDesktop } from "../host/invoke";
import { readStored, removeStored, writeStored } from "../host/local-storage";
import { fetchWithTimeout } from "./fetch-with-timeout";
import { getCompanySlug } from "./install-profile";
import { buildApiUrl, companyUrl } from "./server-client";

export const PROBE_TIMEOUT_MS = 8000;

export type ConnectivityListener = (online: boolean) => void;

export function forcedOfflineKey(slug: string = getCompanySlug()): string {
  return `offline_mode_${slug}`;
}

export function readStoredForcedOffline(slug?: string): boolean {
  return readStored(forcedOfflineKey(slug)) === "1";
}

/** A refusing storage keeps the mode until the window closes. */
export function storeForcedOffline(on: boolean, slug?: string): void {
  if (on) writeStored(forcedOfflineKey(slug), "1");
  else removeStored(forcedOfflineKey(slug));
}

// Process-wide copy of the flag, so code outside the screens can read it at once.
let forcedOffline = false;

export function isForcedOffline(): boolean {
  return forcedOffline;
}

export function setForcedOffline(on: boolean): void {
  forcedOffline = on;
}

function engineOnline(): boolean {
  return typeof navigator === "undefined" || typeof navigator.onLine !== "boolean" ? true : navigator.onLine;
}

/** True when a request to the address completes within 8 seconds, whatever its status. */
export async function probeEndpoint(url: string, options: RequestInit = {}): Promise<boolean> {
  try {
    if (isDesktop()) {
      const response = await fetchWithTimeout(url, { ...options, cache: "no-store" }, PROBE_TIMEOUT_MS);
      return response.ok || response.status > 0;
    }
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    try {
      // Any answer counts, an opaque one included.
      await fetch(url, { ...options, cache: "no-store", signal: controller.signal });
      return true;
    } finally {
      clearTimeout(timer);
    }
  } catch {
    return false;
  }
}

/** Probes the server, ignoring the forced mode. */
export async function checkReachability(): Promise<boolean> {
  try {
    const desktop = isDesktop();
    if (!desktop && !engineOnline()) return false;
    const json: RequestInit = { method: "GET", headers: { Accept: "application/json" } };
    if (await probeEndpoint(companyUrl(getCompanySlug()), json)) return true;
    if (await probeEndpoint(buildApiUrl("/"), json)) return true;
    if (!desktop) {
      const icon = `${buildSettings.webBase.replace(/\/$/, "")}/favicon.ico`;
      if (await probeEndpoint(icon, { method: "GET", mode: "no-cors" })) return true;
      return engineOnline();
    }
    return false;
  } catch {
    return engineOnline();
  }
}

/** The check before any server access: never online in forced offline mode. */
export async function isOnlineNow(): Promise<boolean> {
  if (isForcedOffline()) return false;
  return checkReachability();
}

const listeners = new Set<ConnectivityListener>();

function notify(online: boolean): void {
  for (const listener of [...listeners]) listener(online);
}

function onOnline(): void {
  // The system's word is not enough: tell listeners only what a probe finds.
  void isOnlineNow().then(notify, () => notify(engineOnline()));
}

function onOffline(): void {
  notify(false);
}

/** Follows the system's online and offline events; returns the unsubscribe operation. */
export function subscribeConnectivity(listener: ConnectivityListener): () => void {
  if (listeners.size === 0 && typeof window !== "undefined") {
    window.addEventListener("online", onOnline);
    window.addEventListener("offline", onOffline);
  }
  listeners.add(listener);
  return () => {
    if (!listeners.delete(listener)) return;
    if (listeners.size === 0 && typeof window !== "undefined") {
      window.removeEventListener("online", onOnline);
      window.removeEventListener("offline", onOffline);
    }
  };
}
