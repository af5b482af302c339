// The self-update offer: once per process, the first time the program is online, ask the
// host's updater for a newer release and offer it in a blocking dialog; on acceptance record
// the installation folder as the update's destination, download and install with a progress
// bar, then restart. Desktop mode only.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNetwork } from "../../data/network-provider";
import { invoke, isDesktop } from "../../host/invoke";
import { getAppVersion, relaunch } from "../../host/shell";
import { checkHostUpdate, downloadAndInstallHostUpdate, type DownloadEvent, type HostUpdate } from "../../host/updater";
import { UpdateDialog } from "./update-dialog";
import { isNewerVersion } from "./version";

export type UpdatePhase = "idle" | "checking" | "prompt" | "downloading" | "error";

export interface UpdateInfo {
  currentVersion: string;
  version: string;
  notes: string;
  date: string | null;
}

export interface DownloadProgress {
  phase: "idle" | "started" | "progress" | "finished";
  downloadedBytes: number;
  totalBytes: number | null;
}

export interface AppUpdateState {
  phase: UpdatePhase;
  updateInfo: UpdateInfo | null;
  downloadProgress: DownloadProgress;
  errorMessage: string | null;
  isBlocking: boolean;
  checkForUpdates: () => Promise<void>;
  acceptUpdate: () => Promise<void>;
  declineUpdate: () => void;
}

export const INITIAL_PROGRESS: DownloadProgress = { phase: "idle", downloadedBytes: 0, totalBytes: null };
export const CHECK_FAILED_MESSAGE = "Falha ao verificar atualizações.";
export const DOWNLOAD_FAILED_MESSAGE = "Falha ao baixar a atualização.";
export const NOTHING_PENDING_MESSAGE = "Nenhuma atualização pendente para instalar.";
export const CLAIM_TARGET_WARNING = "Não foi possível registrar o destino do update:";

// The update the last successful check returned, until it is installed or a check finds none.
let pendingUpdate: HostUpdate | null = null;

/** The release a check found worth offering, or null; keeps the pending slot in step. */
async function findNewerRelease(): Promise<{ update: HostUpdate; running: string } | null> {
  const update = await checkHostUpdate();
  if (!update) {
    pendingUpdate = null;
    return null;
  }
  const running = await getAppVersion();
  if (!isNewerVersion(update.version, running)) {
    pendingUpdate = null;
    return null;
  }
  pendingUpdate = update;
  return { update, running };
}

export function downloadFailureMessage(failure: unknown): string {
  if (failure instanceof Error && failure.message.trim() !== "") return failure.message;
  if (typeof failure === "string" && failure.trim() !== "") return failure.trim();
  return DOWNLOAD_FAILED_MESSAGE;
}

/** The next progress record after one event of the host's download. */
export function progressAfter(progress: DownloadProgress, event: DownloadEvent): DownloadProgress {
  switch (event.event) {
    case "Started":
      return { phase: "started", downloadedBytes: 0, totalBytes: event.data.contentLength ?? null };
    case "Progress":
      return { ...progress, phase: "progress", downloadedBytes: progress.downloadedBytes + event.data.chunkLength };
    case "Finished":
      return { ...progress, phase: "finished" };
  }
}

const AppUpdateContext = createContext<AppUpdateState | null>(null);

export function AppUpdateProvider({ children }: { children: ReactNode }) {
  const { isOnline, isChecking } = useNetwork();
  const [phase, setPhase] = useState<UpdatePhase>("idle");
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [downloadProgress, setDownloadProgress] = useState<DownloadProgress>(INITIAL_PROGRESS);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const checking = useRef(false);
  const checkedOnce = useRef(false);
  const declined = useRef(new Set<string>());
  const updateInfoRef = useRef(updateInfo);
  updateInfoRef.current = updateInfo;

  const checkForUpdates = useCallback(async () => {
    if (!isDesktop() || checking.current) return;
    checking.current = true;
    setPhase("checking");
    setErrorMessage(null);
    try {
      const found = await findNewerRelease();
      if (!found) {
        setUpdateInfo(null);
        setPhase("idle");
        return;
      }
      const { update, running } = found;
      if (declined.current.has(update.version)) {
        setUpdateInfo(null);
        setPhase("idle");
        return;
      }
      setUpdateInfo({ currentVersion: running, version: update.version, notes: update.body ?? "", date: update.date ?? null });
      setPhase("prompt");
    } catch (failure) {
      setUpdateInfo(null);
      setPhase("idle");
      setErrorMessage(failure instanceof Error ? failure.message : CHECK_FAILED_MESSAGE);
    } finally {
      checking.current = false;
    }
  }, []);

  const acceptUpdate = useCallback(async () => {
    if (!updateInfoRef.current) return;
    setPhase("downloading");
    setDownloadProgress(INITIAL_PROGRESS);
    setErrorMessage(null);
    try {
      if (!pendingUpdate) await findNewerRelease();
      if (!pendingUpdate) throw new Error(NOTHING_PENDING_MESSAGE);
      try {
        await invoke("claim_update_target");
      } catch (failure) {
        console.warn(CLAIM_TARGET_WARNING, failure);
      }
      try {
        await downloadAndInstallHostUpdate((event) => setDownloadProgress((current) => progressAfter(current, event)));
      } catch (failure) {
        throw new Error(downloadFailureMessage(failure));
      }
      pendingUpdate = null;
      await relaunch();
    } catch (failure) {
      setPhase("error");
      setErrorMessage(failure instanceof Error && failure.message ? failure.message : DOWNLOAD_FAILED_MESSAGE);
    }
  }, []);

  const declineUpdate = useCallback(() => {
    const info = updateInfoRef.current;
    if (info) declined.current.add(info.version);
    setUpdateInfo(null);
    setPhase("idle");
    setDownloadProgress(INITIAL_PROGRESS);
    setErrorMessage(null);
  }, []);

  // Once per process, the first time the network context settles on online.
  useEffect(() => {
    if (!isDesktop() || checkedOnce.current || !isOnline || isChecking) return;
    checkedOnce.current = true;
    void checkForUpdates();
  }, [isOnline, isChecking, checkForUpdates]);

  const isBlocking = phase === "prompt" || phase === "downloading";
  const value = useMemo<AppUpdateState>(
    () => ({ phase, updateInfo, downloadProgress, errorMessage, isBlocking, checkForUpdates, acceptUpdate, declineUpdate }),
    [phase, updateInfo, downloadProgress, errorMessage, isBlocking, checkForUpdates, acceptUpdate, declineUpdate],
  );
  const showDialog = updateInfo !== null && (phase === "prompt" || phase === "downloading" || phase === "error");
  return (
    <AppUpdateContext.Provider value={value}>
      {/* Always the same wrapper, so blocking never remounts the screens. */}
      <div className={isBlocking ? "pointer-events-none contents select-none" : "contents"} data-update-blocking={isBlocking || undefined}>
        {children}
      </div>
      {showDialog ? <UpdateDialog /> : null}
    </AppUpdateContext.Provider>
  );
}

export function useAppUpdate(): AppUpdateState {
  const state = useContext(AppUpdateContext);
  if (!state) throw new Error("useAppUpdate deve ser usado dentro de AppUpdateProvider");
  return state;
}
