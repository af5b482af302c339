// The stored catalogue of this installation's company: one JSON text per slug, kept by
// the host's encrypted store in the program and by the browser's database (or its
// local storage) in a plain browser.
import { invoke, isDesktop, TextUpload } from "../host/invoke";
import { readStored, removeStored, writeStored } from "../host/local-storage";
import { keyValueDatabase } from "./browser-database";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import { latin1Json, latin1JsonPieces, snapshotParseSteps, type CatalogSnapshot } from "../records/snapshot";
import { runInSlices } from "../search/steps";
import { clearImageCache, isBlobAddress } from "./image-cache";
import { getCompanySlug } from "./install-profile";
import { gzipTextPieces } from "./text-gzip";

// About 20 ms of text each in the program's engine.
const PRODUCTS_PER_PIECE = 500;

const LOCAL_SAVE_FAILED = "Não foi possível salvar o catálogo no armazenamento local.";

const appDataDatabase = keyValueDatabase("zelvo-desktop-app-data", "cache");

export function snapshotKey(slug: string = getCompanySlug()): string {
  return `products_${slug}`;
}

/** The first screen of the stored catalogue, kept beside it (see loadFirstScreen). */
export function firstScreenKey(slug: string = getCompanySlug()): string {
  return `catalog_first_screen_${slug}`;
}

export function syncStatusKey(slug: string = getCompanySlug()): string {
  return `catalog_sync_status_${slug}`;
}

function parseJson(text: unknown): unknown {
  if (typeof text !== "string" || text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The stored text parsed in slices between the page's other tasks; undefined when not JSON. */
async function parseStoredSnapshot(text: unknown): Promise<unknown> {
  if (typeof text !== "string" || text === "") return undefined;
  try {
    return await runInSlices(snapshotParseSteps(text));
  } catch {
    return undefined;
  }
}

function asSnapshot(value: unknown): CatalogSnapshot | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  return value as CatalogSnapshot;
}

function companyLocal(value: unknown): string | null {
  if (typeof value !== "string" || value === "" || isBlobAddress(value)) return null;
  return value;
}

function cleanCompany(company: CompanyRecord): CompanyRecord {
  if (!company) return company;
  return {
    ...company,
    capa_local: companyLocal(company.capa_local),
    logo_local: companyLocal(company.logo_local),
    logo_dark_local: companyLocal(company.logo_dark_local),
  };
}

function cleanProduct(product: ProductRecord): ProductRecord {
  const local = product.image_local;
  return { ...product, image_local: local === undefined || isBlobAddress(local) ? null : local };
}

/**
 * The form a snapshot is stored in: page-temporary ("blob:") addresses cleared, as they
 * mean nothing after this page closes; missing local members become null; the products last.
 */
export function cleanSnapshotForSave(snapshot: CatalogSnapshot): CatalogSnapshot {
  const { products, ...rest } = snapshot;
  return { ...rest, company: cleanCompany(snapshot.company), products: (products ?? []).map(cleanProduct) };
}

/** The text `latin1Json(cleanSnapshotForSave(snapshot))`, built a slice of products at a time. */
export function snapshotTextPieces(snapshot: CatalogSnapshot): Generator<string> {
  // The products last: a stored text that ends with them is read back a slice at a time.
  const { products, ...rest } = snapshot;
  const cleaned = { ...rest, company: cleanCompany(snapshot.company), products: products ?? [] };
  return latin1JsonPieces(cleaned, "products", PRODUCTS_PER_PIECE, cleanProduct);
}

// In the program, the snapshot this page last read or wrote under its key. Nothing else writes
// the store while the window is open, so reading and parsing the stored text again (53 MB at
// 20,000 products: a second of reading, over half a second holding the page) would give the
// same snapshot; the company refresh and the version check ask for it every few minutes.
// Forgotten on a delete and on a failed save (what is stored is then not known).
let known: { key: string; snapshot: CatalogSnapshot; clean: boolean } | null = null;

/** Forgets the remembered snapshot, so the next load reads the store (another store behind the page). */
export function forgetKnownSnapshot(): void {
  known = null;
}

/** The stored snapshot of the current company, or null (also for a text that is not JSON). */
export async function loadCatalogSnapshot(): Promise<CatalogSnapshot | null> {
  const key = snapshotKey();
  if (isDesktop()) {
    if (known?.key === key) {
      // As it was stored: a snapshot remembered from a save is cleaned once, when first asked for.
      if (!known.clean) known = { key, snapshot: cleanSnapshotForSave(known.snapshot), clean: true };
      return { ...known.snapshot };
    }
    const text = await invoke<string | null>("get_app_cache", { key });
    const snapshot = asSnapshot(await parseStoredSnapshot(text));
    if (snapshot) known = { key, snapshot, clean: true };
    return snapshot ? { ...snapshot } : null;
  }
  let text: unknown;
  try {
    text = await appDataDatabase.get<string>(key);
  } catch {
    text = undefined;
  }
  if (typeof text !== "string" || text === "") text = readStored(key);
  if (typeof text !== "string" || text === "") return null;
  const parsed = parseJson(text);
  if (parsed === undefined) {
    // An unreadable copy is dropped from both places.
    await appDataDatabase.remove(key).catch(() => undefined);
    removeStored(key);
    return null;
  }
  return asSnapshot(parsed);
}

/** As many products as the home screen's first step shows. */
export const FIRST_SCREEN_SIZE = 48;

/**
 * What the home screen shows before the whole stored catalogue is read: the company, the
 * catalogue's total and its first products in the stored (default) order.
 */
export interface FirstScreen {
  company: CompanyRecord;
  totalProducts: number;
  products: ProductRecord[];
}

function asFirstScreen(value: unknown): FirstScreen | null {
  const record = asSnapshot(value);
  if (!record) return null;
  const { company, products, totalProducts } = record as Partial<Record<keyof FirstScreen, unknown>>;
  if (company === null || typeof company !== "object" || Array.isArray(company)) return null;
  if (!Array.isArray(products) || products.length === 0) return null;
  if (!products.every((product) => product !== null && typeof product === "object" && !Array.isArray(product))) return null;
  return {
    company: company as CompanyRecord,
    totalProducts: typeof totalProducts === "number" && Number.isFinite(totalProducts) ? totalProducts : 0,
    products: (products as ProductRecord[]).slice(0, FIRST_SCREEN_SIZE),
  };
}

async function readFirstScreen(key: string): Promise<FirstScreen | null> {
  try {
    return asFirstScreen(parseJson(await invoke<string | null>("get_app_cache", { key })));
  } catch {
    return null;
  }
}

// A read started before the page's first render, taken by the next load.
let firstScreenAhead: { key: string; read: Promise<FirstScreen | null>; value?: FirstScreen | null } | null = null;

/**
 * Starts reading the first screen now, so it is there for the page's first render and for the
 * catalogue's load; resolves once read (never fails).
 */
export async function readFirstScreenAhead(): Promise<void> {
  if (!isDesktop()) return;
  const key = firstScreenKey();
  const ahead: NonNullable<typeof firstScreenAhead> = { key, read: readFirstScreen(key) };
  firstScreenAhead = ahead;
  ahead.value = await ahead.read;
}

/** The first screen read ahead for the current company, once read; null otherwise. */
export function firstScreenReadAhead(): FirstScreen | null {
  return firstScreenAhead?.key === firstScreenKey() ? (firstScreenAhead.value ?? null) : null;
}

/**
 * The stored first screen of the current company in the program, or null (none, unreadable,
 * or a plain browser, which reads its database in one go). Reading and parsing 53 MB takes
 * well over a second at 20,000 products; this is a few kilobytes read before it.
 */
export function loadFirstScreen(): Promise<FirstScreen | null> {
  if (!isDesktop()) return Promise.resolve(null);
  const key = firstScreenKey();
  const ahead = firstScreenAhead;
  firstScreenAhead = null;
  return ahead?.key === key ? ahead.read : readFirstScreen(key);
}

// Written after each save of the snapshot. A first screen that cannot be written is removed,
// so no older one stands for a newer catalogue; at worst the screen it shows for a moment is
// replaced by the catalogue's own.
async function saveFirstScreen(snapshot: CatalogSnapshot): Promise<void> {
  const key = firstScreenKey();
  const products = (snapshot.products ?? []).slice(0, FIRST_SCREEN_SIZE).map(cleanProduct);
  try {
    if (products.length === 0) {
      await invoke("delete_app_cache", { key });
      return;
    }
    const text = latin1Json({ company: cleanCompany(snapshot.company), totalProducts: snapshot.totalProducts, products });
    await invoke("save_app_cache", { key, payload: text });
  } catch (error) {
    console.warn("Falha ao salvar a primeira tela do catálogo", error);
    await invoke("delete_app_cache", { key }).catch(() => undefined);
  }
}

export async function saveCatalogSnapshot(snapshot: CatalogSnapshot): Promise<void> {
  const key = snapshotKey();
  if (isDesktop()) {
    // Compressed while it is written where the engine can, its bytes going to the host while
    // the rest is still written; else the text as it is.
    const upload = new TextUpload("save_app_cache", true);
    try {
      const compressed = await gzipTextPieces(snapshotTextPieces(snapshot), (bytes) => upload.append(bytes));
      await invoke("save_app_cache", { key, payload: compressed ? upload : latin1Json(cleanSnapshotForSave(snapshot)) });
    } catch (error) {
      known = null;
      throw error;
    }
    known = { key, snapshot, clean: false };
    await saveFirstScreen(snapshot);
    return;
  }
  const text = latin1Json(cleanSnapshotForSave(snapshot));
  try {
    await appDataDatabase.put(key, text);
  } catch {
    if (!writeStored(key, text)) throw new Error(LOCAL_SAVE_FAILED);
    return;
  }
  removeStored(key);
}

export async function deleteStoredValue(key: string): Promise<void> {
  if (known?.key === key) known = null;
  if (isDesktop()) await invoke("delete_app_cache", { key });
  else {
    await appDataDatabase.remove(key).catch(() => undefined);
    removeStored(key);
  }
}

/** Removes the first screen, the snapshot, every cached picture and the sync status, in that order. */
export async function clearCatalogData(): Promise<void> {
  const slug = getCompanySlug();
  if (isDesktop()) await invoke("delete_app_cache", { key: firstScreenKey(slug) });
  await deleteStoredValue(snapshotKey(slug));
  await clearImageCache();
  if (isDesktop()) await invoke("delete_app_cache", { key: syncStatusKey(slug) });
  else removeStored(syncStatusKey(slug));
}
