// Drives the download engine for the screens: the automatic first download of the
// pictures, the full reload, the progress record, and the watch on the server's
// catalogue version.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAppData } from "./app-data-provider";
import type { CompanyRecord } from "../records/company";
import type { CatalogSnapshot } from "../records/snapshot";
import { refreshCompanyRecord } from "./catalog-loader";
import { loadCatalogSnapshot } from "./catalog-snapshot";
import {
  catalogCountsAsDownloaded,
  IDLE_PROGRESS,
  isCatalogSyncRunning,
  loadSyncStatus,
  progressRecord,
  runCatalogSync,
  type SyncOptions,
  type SyncProgress,
} from "./catalog-sync";
import { checkReachability, isOnlineNow } from "./connectivity";
import { clearImageMemo } from "./image-cache";
import { useNetwork } from "./network-provider";
import { parseCatalogVersion } from "./server-client";

export const PROGRESS_RESET_MS = 2500;
export const VERSION_CHECK_INTERVAL_MS = 300000;
export const CLEARING_LABEL = "Removendo dados locais...";
export const RELOAD_OFFLINE_MESSAGE = "Sem conexão com a internet para baixar novamente.";

export interface OfflineSyncState {
  syncing: boolean;
  catalogDownloaded: boolean;
  sync: () => Promise<void>;
  clearOfflineData: () => Promise<void>;
}

const OfflineSyncContext = createContext<OfflineSyncState | null>(null);
const SyncProgressContext = createContext<SyncProgress | null>(null);

export function OfflineSyncProvider({ children }: { children: ReactNode }) {
  const { isOnline } = useNetwork();
  const { loading, company, products, applySyncedCompany, applySyncedData, clearCache, setLoadError } = useAppData();
  const [progress, setProgress] = useState<SyncProgress>(IDLE_PROGRESS);
  const [catalogDownloaded, setCatalogDownloaded] = useState(false);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const autoStarted = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (resetTimer.current) clearTimeout(resetTimer.current);
    };
  }, []);

  const cancelReset = useCallback(() => {
    if (resetTimer.current) clearTimeout(resetTimer.current);
    resetTimer.current = null;
  }, []);

  const companyId = company?.id ?? null;
  useEffect(() => {
    let current = true;
    void catalogCountsAsDownloaded().then((downloaded) => {
      if (current) setCatalogDownloaded(downloaded);
    });
    return () => {
      current = false;
    };
  }, [companyId]);

  const onPartial = useCallback(
    (snapshot: CatalogSnapshot) => {
      applySyncedCompany(snapshot.company);
      if (snapshot.products.length > 0) applySyncedData(snapshot);
    },
    [applySyncedCompany, applySyncedData],
  );

  const onProgress = useCallback((record: SyncProgress) => {
    if (mounted.current) setProgress(record);
  }, []);

  const runSync = useCallback(
    async (options: SyncOptions = {}): Promise<CatalogSnapshot | null> => {
      if (isCatalogSyncRunning()) return null;
      cancelReset();
      const result = await runCatalogSync(onProgress, onPartial, options);
      if (result && mounted.current) {
        clearImageMemo();
        applySyncedData(result);
        setCatalogDownloaded(true);
        setLoadError(null);
        resetTimer.current = setTimeout(() => {
          resetTimer.current = null;
          if (mounted.current) setProgress(IDLE_PROGRESS);
        }, PROGRESS_RESET_MS);
      }
      return result;
    },
    [applySyncedData, cancelReset, onPartial, onProgress, setLoadError],
  );

  const sync = useCallback(async () => {
    if (!isOnline || isCatalogSyncRunning()) return;
    if (await catalogCountsAsDownloaded()) return;
    await runSync();
  }, [isOnline, runSync]);

  // Once per lifetime: the first time the catalogue is shown online, finish what is missing.
  const hasProducts = products.length > 0;
  useEffect(() => {
    if (!isOnline || loading || !company || autoStarted.current) return;
    autoStarted.current = true;
    void (async () => {
      if (await catalogCountsAsDownloaded()) return;
      if (hasProducts) await runSync({ imagesOnly: true });
      else await sync();
    })();
  }, [isOnline, loading, company, hasProducts, runSync, sync]);

  const clearOfflineData = useCallback(async () => {
    cancelReset();
    autoStarted.current = true;
    setLoadError(null);
    setProgress(progressRecord({ status: "syncing", phase: "company", percent: 0, label: CLEARING_LABEL }));
    try {
      await clearCache();
    } catch {
      // The reload stops here; the load error already says why.
      return;
    }
    setCatalogDownloaded(false);
    let reachable: boolean;
    try {
      reachable = await checkReachability();
    } catch {
      reachable = false;
    }
    if (!reachable) {
      setLoadError(RELOAD_OFFLINE_MESSAGE);
      setProgress(progressRecord({ status: "error", phase: "idle", label: RELOAD_OFFLINE_MESSAGE }));
      return;
    }
    await runSync({ force: true, bypassOfflineTest: true });
  }, [cancelReset, clearCache, runSync, setLoadError]);

  const syncing = progress.status === "syncing";
  const operations = useMemo<OfflineSyncState>(
    () => ({ syncing, catalogDownloaded, sync, clearOfflineData }),
    [syncing, catalogDownloaded, sync, clearOfflineData],
  );

  return (
    <OfflineSyncContext.Provider value={operations}>
      <SyncProgressContext.Provider value={progress}>
        <CatalogVersionWatcher enabled={catalogDownloaded || hasProducts} runFullSync={runSync} />
        {children}
      </SyncProgressContext.Provider>
    </OfflineSyncContext.Provider>
  );
}

/**
 * The version the stored catalogue was downloaded at. The company refresh at start-up
 * may already have stored a newer company record, so the completed download's own record
 * is preferred; the stored company's version (0 when none) stands in without one.
 */
async function downloadedVersion(): Promise<number> {
  const status = await loadSyncStatus().catch(() => null);
  if (typeof status?.catalogVersion === "number") return status.catalogVersion;
  const stored = await loadCatalogSnapshot().catch(() => null);
  return parseCatalogVersion(stored?.company) ?? 0;
}

/** Checks the server's catalogue version at activation and every five minutes; renders nothing. */
export function CatalogVersionWatcher({
  enabled,
  runFullSync,
}: {
  enabled: boolean;
  runFullSync: (options: SyncOptions) => Promise<CatalogSnapshot | null>;
}) {
  const { isOnline } = useNetwork();
  const { loading, company, applySyncedCompany } = useAppData();
  const companyRef = useRef<CompanyRecord | null>(company);
  companyRef.current = company;
  const checking = useRef(false);
  const companyId = company?.id ?? null;
  const active = isOnline && !loading && companyId !== null && companyId !== undefined && enabled;

  useEffect(() => {
    if (!active) return undefined;
    const check = async () => {
      if (checking.current || isCatalogSyncRunning()) return;
      checking.current = true;
      try {
        if (!(await isOnlineNow().catch(() => false))) return;
        const storedVersion = await downloadedVersion();
        const fresh = await refreshCompanyRecord();
        const shown = companyRef.current;
        if (fresh && parseCatalogVersion(fresh) !== parseCatalogVersion(shown)) applySyncedCompany(fresh);
        const version = parseCatalogVersion(fresh ?? shown);
        if (version !== null && version !== storedVersion) await runFullSync({ force: true });
      } finally {
        checking.current = false;
      }
    };
    void check();
    const timer = setInterval(() => void check(), VERSION_CHECK_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [active, companyId, applySyncedCompany, runFullSync]);

  return null;
}

export function useOfflineSync(): OfflineSyncState {
  const state = useContext(OfflineSyncContext);
  if (!state) throw new Error("useOfflineSync deve ser usado dentro de OfflineSyncProvider");
  return state;
}

export function useOfflineSyncProgress(): SyncProgress {
  const state = useContext(SyncProgressContext);
  if (!state) throw new Error("useOfflineSyncProgress deve ser usado dentro de OfflineSyncProvider");
  return state;
}
