// Getting the catalogue into the page: the stored snapshot at once when there is one,
// else a first download; the company record kept fresh in the background.
import { readBrandAssetPaths, refreshBrandAssets } from "./brand";
import { type CategoryNode } from "../records/categories";
import { readTotalProducts, type CompanyRecord } from "../records/company";
import { readInteger } from "../records/read";
import { type CatalogSnapshot } from "../records/snapshot";
import { loadCatalogSnapshot, loadFirstScreen, saveCatalogSnapshot } from "./catalog-snapshot";
import { isForcedOffline, isOnlineNow } from "./connectivity";
import { clearImageMemo, restoreCompanyImagePaths } from "./image-cache";
import { fetchCategories, fetchCompany, fetchProducts } from "./server-client";

export type LoadPhase = "idle" | "firstScreen" | "cache" | "company" | "products" | "saving";

export const NO_LOCAL_DATA_MESSAGE = "Nenhum dado salvo localmente para esta empresa.";
export const SAVE_FAILED_WARNING = "Falha ao salvar catálogo local";

export interface LoadReport {
  phase: LoadPhase;
  company?: CompanyRecord;
  products?: CatalogSnapshot["products"];
  /** Phase "firstScreen": the first products to show while the whole catalogue is read. */
  firstScreen?: CatalogSnapshot["products"];
  categories?: CategoryNode[];
  totalProducts?: number;
}

export type LoadReporter = (report: LoadReport) => void;

/** The category tree, or an empty one on any failure; never asked for in forced offline mode. */
export async function fetchCategoryTree(): Promise<CategoryNode[]> {
  if (isForcedOffline()) return [];
  try {
    return (await fetchCategories()).categorias;
  } catch {
    return [];
  }
}

/** The snapshot with a category tree, fetched (and stored) when it had none. */
export async function ensureCategories(snapshot: CatalogSnapshot): Promise<CatalogSnapshot> {
  if ((snapshot.categories ?? []).length > 0) return snapshot;
  const categories = await fetchCategoryTree();
  if (categories.length === 0) return { ...snapshot, categories: [] };
  const filled = { ...snapshot, categories };
  await saveCatalogSnapshot(filled);
  return filled;
}

function hasCatalog(snapshot: CatalogSnapshot | null): snapshot is CatalogSnapshot {
  return !!snapshot && !!snapshot.company && Array.isArray(snapshot.products) && snapshot.products.length > 0;
}

async function reachable(): Promise<boolean> {
  try {
    return await isOnlineNow();
  } catch {
    return false;
  }
}

let companyRefresh: Promise<CompanyRecord | null> | null = null;

async function refreshCompanyOnce(): Promise<CompanyRecord | null> {
  try {
    if (isForcedOffline() || !(await reachable())) return null;
    let company = await fetchCompany();
    const stored = await loadCatalogSnapshot().catch(() => null);
    if (stored?.company) {
      company = {
        ...company,
        capa_local: stored.company.capa_local,
        logo_local: stored.company.logo_local,
        logo_dark_local: stored.company.logo_dark_local,
      };
    }
    company = await refreshBrandAssets(company, { force: true });
    if (stored) {
      const total = readInteger(company.total_produtos) ?? stored.totalProducts;
      await saveCatalogSnapshot({ ...stored, company, totalProducts: total });
    }
    return company;
  } catch {
    return null;
  }
}

/** The company record fetched, merged into the stored snapshot and returned; null on any failure. */
export function refreshCompanyRecord(): Promise<CompanyRecord | null> {
  companyRefresh ??= refreshCompanyOnce().finally(() => {
    companyRefresh = null;
  });
  return companyRefresh;
}

async function prepareStored(snapshot: CatalogSnapshot): Promise<CatalogSnapshot> {
  clearImageMemo();
  const [restored] = await restoreCompanyImagePaths([snapshot.company]);
  const company = await readBrandAssetPaths(restored);
  const logosChanged =
    company.logo_local !== snapshot.company.logo_local || company.logo_dark_local !== snapshot.company.logo_dark_local;
  let prepared = await ensureCategories({ ...snapshot, company });
  if (logosChanged) {
    await saveCatalogSnapshot(prepared);
  }
  prepared = { ...prepared, categories: prepared.categories ?? [] };
  return prepared;
}

async function firstDownload(report: LoadReporter): Promise<CatalogSnapshot> {
  if (isForcedOffline()) throw new Error(NO_LOCAL_DATA_MESSAGE);
  report({ phase: "company" });
  const fetched = await fetchCompany();
  report({ phase: "products", company: fetched });
  const categoriesRequest = fetchCategoryTree();
  const [answer, categories] = await Promise.all([fetchProducts(), categoriesRequest]);
  const company = await refreshBrandAssets(fetched, { force: true });
  const snapshot: CatalogSnapshot = {
    company,
    products: answer.products,
    categories,
    totalProducts: readTotalProducts(answer, company),
  };
  report({ phase: "products", ...snapshot });
  report({ phase: "saving" });
  try {
    await saveCatalogSnapshot(snapshot);
  } catch (error) {
    console.warn(SAVE_FAILED_WARNING, error);
  }
  return snapshot;
}

// A window that draws no frames (minimised) waits no longer than this.
const FRAME_WAIT_MAX_MS = 500;

/** Resolves once the page has drawn its next frame (or after FRAME_WAIT_MAX_MS). */
function afterNextFrame(): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return Promise.resolve();
  return new Promise((done) => {
    const fallback = setTimeout(done, FRAME_WAIT_MAX_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(fallback);
        done();
      }, 0),
    );
  });
}

async function loadOnce(report: LoadReporter): Promise<CatalogSnapshot> {
  try {
    // A few kilobytes to paint while the whole catalogue is read (over a second at 20,000).
    const first = await loadFirstScreen();
    if (first) {
      report({ phase: "firstScreen", company: first.company, firstScreen: first.products, totalProducts: first.totalProducts });
      // Reading the whole catalogue would hold the page while the first screen is drawn.
      await afterNextFrame();
    }
    const stored = await loadCatalogSnapshot();
    if (hasCatalog(stored)) {
      report({
        phase: "cache",
        company: stored.company,
        products: stored.products,
        categories: stored.categories ?? [],
        totalProducts: stored.totalProducts,
      });
      // The stored catalogue is on screen; the server is asked only afterwards.
      if (!isForcedOffline()) {
        void reachable().then((online) => {
          if (online) void refreshCompanyRecord();
        });
      }
      const prepared = await prepareStored(stored);
      report({ phase: "idle" });
      return prepared;
    }
    const snapshot = await firstDownload(report);
    report({ phase: "idle" });
    return snapshot;
  } catch (error) {
    report({ phase: "idle" });
    throw error;
  }
}

let startupLoad: Promise<CatalogSnapshot> | null = null;

/** The start-up load: concurrent callers share one run; a failed run is forgotten. */
export function bootstrapCatalog(report: LoadReporter): Promise<CatalogSnapshot> {
  startupLoad ??= loadOnce(report).catch((error: unknown) => {
    startupLoad = null;
    throw error;
  });
  return startupLoad;
}

/** Forgets the start-up load, so the next call runs afresh (reload, clearing). */
export function forgetStartupLoad(): void {
  startupLoad = null;
}

/** A full download for the reload: company first, then products and categories together. */
export async function fetchFreshCatalog(): Promise<CatalogSnapshot> {
  const company = await fetchCompany();
  const [answer, categories] = await Promise.all([fetchProducts(), fetchCategoryTree()]);
  return { company, products: answer.products, categories, totalProducts: readTotalProducts(answer, company) };
}
