// Making the catalogue usable offline: one download engine (company, products and
// categories, then every product's picture), its progress as a percentage with a
// Portuguese label, and the record of a completed download.
import { invoke, isDesktop } from "../host/invoke";
import { readStored, removeStored, writeStored } from "../host/local-storage";
import { readBrandAssetPaths, refreshBrandAssets } from "./brand";
import { readTotalProducts, type CompanyRecord } from "../records/company";
import { readInteger } from "../records/read";
import { type CatalogSnapshot } from "../records/snapshot";
import { loadCatalogSnapshot, saveCatalogSnapshot, syncStatusKey } from "./catalog-snapshot";
import { checkReachability, isOnlineNow } from "./connectivity";
import {
  cacheCompanyImages,
  countProductsWithImage,
  DEFAULT_IMAGE_WORKERS,
  downloadProductImages,
  restoreCompanyImagePaths,
} from "./image-cache";
import { getCompanySlug } from "./install-profile";
import { fetchCategories, fetchCompany, fetchProducts, parseCatalogVersion } from "./server-client";

export type SyncStatus = "idle" | "syncing" | "completed" | "error";
export type SyncPhase = "idle" | "company" | "api" | "images" | "done";

export interface SyncProgress {
  status: SyncStatus;
  phase: SyncPhase;
  percent: number;
  label: string;
  completed: number;
  total: number;
}

export interface CatalogSyncStatus {
  companySlug: string;
  completedAt: string;
  productCount: number;
  catalogVersion?: number;
}

export interface SyncOptions {
  force?: boolean;
  imagesOnly?: boolean;
  bypassOfflineTest?: boolean;
}

export const IDLE_PROGRESS: SyncProgress = { status: "idle", phase: "idle", percent: 0, label: "", completed: 0, total: 0 };

export const STAGE_WEIGHTS = { company: 5, api: 10, images: 85 } as const;

export const SYNC_LABELS = {
  companyDownload: "Baixando dados da empresa...",
  brandSave: "Salvando logotipo e identidade visual...",
  companySaved: "Empresa salva localmente",
  productsDownload: "Baixando produtos...",
  categoriesDownload: "Baixando categorias...",
  catalogSaved: "Catálogo salvo localmente",
  imagesStart: "Baixando imagens dos produtos...",
  imagesProgress: "Baixando imagens...",
  done: "Sincronização concluída",
  unreachable: "Sem conexão para sincronizar",
  failed: "Erro na sincronização",
} as const;

/** The overall percentage from the finished fraction (0 to 1) of each stage; halves go up. */
export function syncPercent(company: number, api: number, images: number): number {
  const raw = STAGE_WEIGHTS.company * company + STAGE_WEIGHTS.api * api + STAGE_WEIGHTS.images * images;
  return Math.min(100, Math.max(0, Math.floor(raw + 0.5)));
}

/** A count with a dot every three digits, as Brazilian Portuguese writes it. */
export function groupDigits(value: number): string {
  return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
}

export function imagesLabel(done: number, total: number): string {
  return `${SYNC_LABELS.imagesProgress} ${groupDigits(done)}/${groupDigits(total)}`;
}

export function progressRecord(members: Partial<SyncProgress>): SyncProgress {
  return { ...IDLE_PROGRESS, ...members };
}

/**
 * Passes on only records that change something on screen: any record that is not
 * "syncing", or one whose percentage or item count moved.
 */
export function createProgressFilter(emit: (record: SyncProgress) => void): (record: SyncProgress) => void {
  let lastPercent = -1;
  let lastCompleted = -1;
  return (record) => {
    if (record.status === "syncing" && record.percent === lastPercent && record.completed === lastCompleted) return;
    lastPercent = record.percent;
    lastCompleted = record.completed;
    emit(record);
  };
}

// ---------------------------------------------------------------------------
// The record of a completed download

/** A stored status text read for a company: null unless it is JSON for that slug with products. */
export function readSyncStatus(text: unknown, slug: string): CatalogSyncStatus | null {
  if (typeof text !== "string") return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const status = value as Record<string, unknown>;
  if (status.companySlug !== slug) return null;
  if (typeof status.productCount !== "number" || !(status.productCount > 0)) return null;
  return status as unknown as CatalogSyncStatus;
}

async function readStoredStatusText(key: string): Promise<string | null> {
  if (isDesktop()) return invoke<string | null>("get_app_cache", { key });
  return readStored(key);
}

function isJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/** The stored status of the current company when it counts, else null. */
export async function loadSyncStatus(): Promise<CatalogSyncStatus | null> {
  const slug = getCompanySlug();
  const key = syncStatusKey(slug);
  const text = await readStoredStatusText(key);
  if (!isDesktop() && typeof text === "string" && !isJson(text)) removeStored(key);
  return readSyncStatus(text, slug);
}

export async function catalogCountsAsDownloaded(): Promise<boolean> {
  try {
    return (await loadSyncStatus()) !== null;
  } catch {
    return false;
  }
}

async function saveSyncStatus(status: CatalogSyncStatus): Promise<void> {
  const key = syncStatusKey(status.companySlug);
  const text = JSON.stringify(status);
  if (isDesktop()) await invoke("save_app_cache", { key, payload: text });
  else if (!writeStored(key, text)) throw new Error("Não foi possível salvar o estado da sincronização.");
}

export function syncStatusFor(slug: string, snapshot: CatalogSnapshot, now: Date = new Date()): CatalogSyncStatus {
  const status: CatalogSyncStatus = {
    companySlug: slug,
    completedAt: now.toISOString(),
    productCount: snapshot.products.length,
  };
  const version = parseCatalogVersion(snapshot.company);
  if (version !== null) status.catalogVersion = version;
  return status;
}

// ---------------------------------------------------------------------------
// The engine

export type ProgressCallback = (record: SyncProgress) => void;
export type PartialDataCallback = (snapshot: CatalogSnapshot) => void;

/** The company with fresh brand assets and its cover cached, stored into the snapshot. */
async function saveCompanyWithBrand(company: CompanyRecord): Promise<CompanyRecord> {
  let saved: CompanyRecord;
  try {
    saved = await refreshBrandAssets(company, { force: true });
  } catch {
    saved = await readBrandAssetPaths(company);
  }
  try {
    [saved] = await cacheCompanyImages([saved]);
  } catch {
    // The cover stays as it was.
  }
  const stored = await loadCatalogSnapshot();
  await saveCatalogSnapshot(
    stored
      ? { ...stored, company: saved }
      : { company: saved, products: [], categories: [], totalProducts: readInteger(saved.total_produtos) ?? 0 },
  );
  return saved;
}

async function runEngine(
  report: ProgressCallback,
  onPartial: PartialDataCallback,
  options: SyncOptions,
): Promise<CatalogSnapshot | null> {
  if (!options.force && !options.imagesOnly && (await catalogCountsAsDownloaded())) {
    return loadCatalogSnapshot().catch(() => null);
  }
  let online: boolean;
  try {
    online = options.bypassOfflineTest ? await checkReachability() : await isOnlineNow();
  } catch {
    online = false;
  }
  if (!online) {
    report(progressRecord({ status: "error", label: SYNC_LABELS.unreachable }));
    return null;
  }
  const syncing = (members: Partial<SyncProgress>) => report(progressRecord({ status: "syncing", ...members }));
  try {
    let snapshot: CatalogSnapshot;
    if (options.imagesOnly) {
      const stored = await loadCatalogSnapshot();
      if (!stored?.company || !Array.isArray(stored.products) || stored.products.length === 0) return null;
      syncing({ phase: "company", percent: 3, label: SYNC_LABELS.brandSave, completed: 1, total: 2 });
      let company: CompanyRecord;
      try {
        company = await saveCompanyWithBrand(stored.company);
      } catch {
        [company] = await restoreCompanyImagePaths([stored.company]);
      }
      snapshot = { ...stored, company, categories: stored.categories ?? [] };
      onPartial(snapshot);
    } else {
      syncing({ phase: "company", percent: 0, label: SYNC_LABELS.companyDownload, completed: 0, total: 2 });
      const fetched = await fetchCompany();
      syncing({ phase: "company", percent: 3, label: SYNC_LABELS.brandSave, completed: 1, total: 2 });
      const company = await saveCompanyWithBrand(fetched);
      onPartial({ company, products: [], categories: [], totalProducts: readInteger(company.total_produtos) ?? 0 });
      syncing({ phase: "company", percent: 5, label: SYNC_LABELS.companySaved, completed: 2, total: 2 });
      syncing({ phase: "api", percent: 5, label: SYNC_LABELS.productsDownload, completed: 0, total: 2 });
      const categoriesRequest = fetchCategories();
      // Its failure is taken up below; until then it must not count as unhandled.
      categoriesRequest.catch(() => undefined);
      const answer = await fetchProducts();
      syncing({ phase: "api", percent: 10, label: SYNC_LABELS.categoriesDownload, completed: 1, total: 2 });
      const categories = (await categoriesRequest).categorias;
      snapshot = { company, products: answer.products, categories, totalProducts: readTotalProducts(answer, company) };
      await saveCatalogSnapshot(snapshot);
      onPartial(snapshot);
      syncing({ phase: "api", percent: 15, label: SYNC_LABELS.catalogSaved, completed: 2, total: 2 });
    }

    const withImage = countProductsWithImage(snapshot.products);
    syncing({ phase: "images", percent: 15, label: SYNC_LABELS.imagesStart, completed: 0, total: withImage });
    const products = await downloadProductImages(snapshot.company.id, snapshot.products, {
      concurrency: DEFAULT_IMAGE_WORKERS,
      onItemComplete: (done, total) =>
        syncing({
          phase: "images",
          percent: syncPercent(1, 1, total > 0 ? done / total : 1),
          label: imagesLabel(done, total),
          completed: done,
          total,
        }),
    });
    snapshot = { ...snapshot, products };
    if (snapshot.categories.length === 0) {
      // The category fill-in may have stored a tree while the pictures came in.
      const latest = await loadCatalogSnapshot().catch(() => null);
      if (Array.isArray(latest?.categories) && latest.categories.length > 0) snapshot = { ...snapshot, categories: latest.categories };
    }
    await saveCatalogSnapshot(snapshot);
    // Written last: a run cut short anywhere before this is never taken for complete.
    await saveSyncStatus(syncStatusFor(getCompanySlug(), snapshot));
    report(
      progressRecord({
        status: "completed",
        phase: "done",
        percent: 100,
        label: SYNC_LABELS.done,
        completed: withImage,
        total: withImage,
      }),
    );
    return snapshot;
  } catch (failure) {
    const stored = await loadCatalogSnapshot().catch(() => null);
    report(progressRecord({ status: "error", label: failure instanceof Error ? failure.message : SYNC_LABELS.failed }));
    return stored;
  }
}

let currentRun: Promise<CatalogSnapshot | null> | null = null;

export function isCatalogSyncRunning(): boolean {
  return currentRun !== null;
}

/** One engine run at a time: a call while one runs gets that run's result. */
export function runCatalogSync(
  onProgress: ProgressCallback,
  onPartial: PartialDataCallback,
  options: SyncOptions = {},
): Promise<CatalogSnapshot | null> {
  if (currentRun) return currentRun;
  currentRun = runEngine(createProgressFilter(onProgress), onPartial, options).finally(() => {
    currentRun = null;
  });
  return currentRun;
}
