// The host's self-updater as the page calls it: check the feed, download and install the
// checked release (its progress events are fetched while it runs), and the running version.
import { invoke } from "./invoke";

/** A release the feed offers, newer than the running version. */
export interface HostUpdate {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: Record<string, never> };

export async function checkHostUpdate(): Promise<HostUpdate | null> {
  return (await invoke<HostUpdate | null>("plugin:updater|check")) ?? null;
}

const PROGRESS_POLL_MS = 100;

/**
 * Downloads, verifies and installs the checked release. The bridge answers once, so the
 * progress events queued by the host are taken every few milliseconds while it runs, and
 * once more at the end.
 */
export async function downloadAndInstallHostUpdate(onEvent: (event: DownloadEvent) => void): Promise<void> {
  let running = true;
  const drain = async () => {
    const events = await invoke<DownloadEvent[]>("plugin:updater|take_progress").catch(() => []);
    for (const event of events) onEvent(event);
  };
  const poll = (async () => {
    while (running) {
      await new Promise((resolve) => setTimeout(resolve, PROGRESS_POLL_MS));
      await drain();
    }
  })();
  try {
    await invoke("plugin:updater|download_and_install");
  } finally {
    running = false;
    await poll;
    await drain();
  }
}
