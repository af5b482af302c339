// Pictures kept for offline use. In the desktop program the files live in the host's file
// cache and are shown through asset addresses; in a plain browser they are blobs in the
// browser's database. Every lookup or download failure simply means "no picture".
import { bytesFromJson, bytesToJson, invoke, isDesktop } from "../host/invoke";
import { keyValueDatabase } from "./browser-database";
import { type CompanyRecord } from "../records/company";
import { allImageAddresses, mainImageAddress, type ProductRecord } from "../records/product";
import { readText } from "../records/read";

export type CompanyImageKind = "capa" | "logo" | "logo_dark";

export const PRODUCT_REFERENCE_PREFIX = "local:product:";
export const PRODUCT_IMAGE_EXTENSIONS = [".webp", ".png", ".jpg", ".gif"];
const COMPANY_IMAGE_EXTENSIONS = [".png", ".jpg", ".webp", ".gif"];
export const DEFAULT_IMAGE_WORKERS = 8;

const assetsDatabase = keyValueDatabase("zelvo-desktop-assets", "files");

// ---------------------------------------------------------------------------
// Names

const EXTENSION_PATTERN = /\.(png|jpg|jpeg|webp|gif)(?=\?|$)/i;

/** The extension a picture address names (".jpeg" read as ".jpg"), or the fallback. */
export function imageExtension(address: string, fallback: string): string {
  const match = EXTENSION_PATTERN.exec(address);
  if (!match) return fallback;
  const ext = match[1].toLowerCase();
  return ext === "jpeg" ? ".jpg" : `.${ext}`;
}

/** A short, stable key part for a picture address (31-fold hash, base 36). */
export function hashImageUrl(address: string): string {
  let h = 0;
  for (let i = 0; i < address.length; i += 1) h = (h * 31 + address.charCodeAt(i)) | 0;
  return Math.abs(h).toString(36);
}

export function productImageReference(companyId: unknown, productId: unknown): string {
  return `${PRODUCT_REFERENCE_PREFIX}${String(companyId)}:${String(productId)}`;
}

export function isProductImageReference(value: unknown): boolean {
  return typeof value === "string" && value.startsWith(PRODUCT_REFERENCE_PREFIX);
}

export function isBlobAddress(value: unknown): boolean {
  return typeof value === "string" && value.startsWith("blob:");
}

export function companyImagePath(companyId: unknown, kind: CompanyImageKind, address: string): string {
  return `companies/${String(companyId)}/${kind}${imageExtension(address, ".png")}`;
}

export function productImageBase(companyId: unknown, productId: unknown): string {
  return `products/${String(companyId)}/${String(productId)}/main`;
}

export function productImagePath(companyId: unknown, productId: unknown, address: string): string {
  return `${productImageBase(companyId, productId)}${imageExtension(address, ".webp")}`;
}

// ---------------------------------------------------------------------------
// Downloads and display addresses

/** The bytes behind an address, or null on any failure. */
export async function downloadBytes(address: string): Promise<Uint8Array | null> {
  try {
    if (isDesktop()) return bytesFromJson(await invoke<number[]>("download_remote_bytes", { url: address }));
    const response = await fetch(address, { cache: "no-store" });
    if (!response.ok) return null;
    return new Uint8Array(await response.arrayBuffer());
  } catch {
    return null;
  }
}

/** Has the host download an address straight into its file cache; the file's path or null. */
export async function downloadToCache(address: string, relativePath: string): Promise<string | null> {
  if (!isDesktop()) return null;
  try {
    return await invoke<string>("download_cache_file", { url: address, relativePath });
  } catch {
    return null;
  }
}

const ASSET_ADDRESS = /^(asset:\/\/|https?:\/\/asset\.localhost\/)/i;

/** What an image element can load: local file paths become asset addresses in the program. */
export function toDisplayUrl(value: string): string {
  if (!isDesktop()) return value;
  if (ASSET_ADDRESS.test(value) || value.startsWith("blob:") || /^https?:\/\//i.test(value)) return value;
  return `asset://localhost/${encodeURIComponent(value)}`;
}

async function cachedPath(relativePath: string): Promise<string | null> {
  try {
    if (!(await invoke<boolean>("cache_file_exists", { relativePath }))) return null;
    return await invoke<string>("get_cache_file_path", { relativePath });
  } catch {
    return null;
  }
}

async function blobAddress(key: string): Promise<string | null> {
  try {
    const blob = await assetsDatabase.get<Blob>(key);
    return blob ? URL.createObjectURL(blob) : null;
  } catch {
    return null;
  }
}

async function storeBlob(key: string, blob: Blob): Promise<void> {
  try {
    await assetsDatabase.put(key, blob);
  } catch {
    // A picture that cannot be kept is downloaded again next time.
  }
}

function bytesBlob(bytes: Uint8Array): Blob {
  return new Blob([bytes as BlobPart]);
}

// ---------------------------------------------------------------------------
// Company pictures

async function cacheCompanyImage(companyId: unknown, kind: CompanyImageKind, address: unknown): Promise<string | null> {
  const url = readText(address);
  if (url === "") return null;
  const relativePath = companyImagePath(companyId, kind, url);
  if (isDesktop()) {
    // An existing file is kept even when the address changed: renewed only after a clearing.
    const existing = await cachedPath(relativePath);
    if (existing) return existing;
    const downloaded = await downloadToCache(url, relativePath);
    if (downloaded) return downloaded;
    const bytes = await downloadBytes(url);
    if (!bytes) return null;
    return invoke<string>("save_cache_file", { relativePath, data: bytesToJson(bytes) });
  }
  const key = `company:${String(companyId)}:${kind}`;
  const stored = await blobAddress(key);
  if (stored) return stored;
  const bytes = await downloadBytes(url);
  if (!bytes) return null;
  const blob = bytesBlob(bytes);
  await storeBlob(key, blob);
  return URL.createObjectURL(blob);
}

function presentText(value: unknown): string | null {
  const text = readText(value);
  return text === "" ? null : text;
}

/** Caches each company's cover (and in a browser its logos) and fills in the local members. */
export async function cacheCompanyImages(companies: CompanyRecord[]): Promise<CompanyRecord[]> {
  const result: CompanyRecord[] = [];
  for (const company of companies) {
    const cover = presentText(company.capa) ?? presentText(company.logo);
    if (isDesktop()) {
      const capa = await cacheCompanyImage(company.id, "capa", cover);
      result.push({ ...company, capa_local: capa ?? presentText(company.capa_local) ?? null });
      continue;
    }
    const [capa, logo, logoDark] = await Promise.all([
      cacheCompanyImage(company.id, "capa", cover),
      cacheCompanyImage(company.id, "logo", company.logo),
      cacheCompanyImage(company.id, "logo_dark", presentText(company.logo_dark) ?? company.logo),
    ]);
    result.push({ ...company, capa_local: capa, logo_local: logo, logo_dark_local: logoDark });
  }
  return result;
}

function usableLocal(value: unknown): string | null {
  const text = presentText(value);
  return text === null || isBlobAddress(text) ? null : text;
}

async function findCompanyImage(companyId: unknown, kind: CompanyImageKind): Promise<string | null> {
  if (!isDesktop()) return blobAddress(`company:${String(companyId)}:${kind}`);
  for (const ext of COMPANY_IMAGE_EXTENSIONS) {
    const found = await cachedPath(`companies/${String(companyId)}/${kind}${ext}`);
    if (found) return found;
  }
  return null;
}

/** Fills in missing local cover and logo members from the cache, without downloading. */
export async function restoreCompanyImagePaths(companies: CompanyRecord[]): Promise<CompanyRecord[]> {
  const result: CompanyRecord[] = [];
  for (const company of companies) {
    const restored: CompanyRecord = { ...company };
    const members: [keyof CompanyRecord & string, CompanyImageKind][] = [
      ["capa_local", "capa"],
      ["logo_local", "logo"],
      ["logo_dark_local", "logo_dark"],
    ];
    for (const [member, kind] of members) {
      restored[member] = usableLocal(company[member]) ?? (await findCompanyImage(company.id, kind));
    }
    result.push(restored);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Product pictures

const imageMemo = new Map<string, string>();

export function clearImageMemo(): void {
  imageMemo.clear();
}

function memoKey(companyId: unknown, productId: unknown): string {
  return `${String(companyId)}:${String(productId)}`;
}

async function lookUpByProduct(companyId: unknown, productId: unknown): Promise<string | null> {
  if (!isDesktop()) return blobAddress(`product-id:${memoKey(companyId, productId)}`);
  try {
    const path = await invoke<string | null>("resolve_cache_file", {
      basePath: productImageBase(companyId, productId),
      extensions: PRODUCT_IMAGE_EXTENSIONS,
    });
    return path ? toDisplayUrl(path) : null;
  } catch {
    return null;
  }
}

async function lookUpByAddress(companyId: unknown, productId: unknown, address: string): Promise<string | null> {
  if (isDesktop()) return null;
  try {
    const blob = await assetsDatabase.get<Blob>(`product:${String(companyId)}:${hashImageUrl(address)}`);
    if (!blob) return null;
    void storeBlob(`product-id:${memoKey(companyId, productId)}`, blob);
    return URL.createObjectURL(blob);
  } catch {
    return null;
  }
}

/** The address already found for this product's picture, or undefined (not looked up yet). */
export function knownProductImage(companyId: unknown, productId: unknown): string | undefined {
  return imageMemo.get(memoKey(companyId, productId));
}

/** The cached picture of a product as a display address, or null; never downloads. */
export async function resolveProductImage(companyId: unknown, product: ProductRecord): Promise<string | null> {
  const key = memoKey(companyId, product.id);
  const memo = imageMemo.get(key);
  if (memo !== undefined) return memo;
  const remember = (address: string) => {
    imageMemo.set(key, address);
    return address;
  };
  const local = readText(product.image_local);
  if (isProductImageReference(local)) {
    const found = await lookUpByProduct(companyId, product.id);
    if (found) return remember(found);
  } else if (local !== "" && !isBlobAddress(local)) {
    return remember(local);
  }
  const byProduct = await lookUpByProduct(companyId, product.id);
  if (byProduct) return remember(byProduct);
  for (const address of allImageAddresses(product)) {
    const byAddress = await lookUpByAddress(companyId, product.id, address);
    if (byAddress) return remember(byAddress);
  }
  return null;
}

interface RunMemoEntry {
  display: string;
  blob: Blob;
}

/** Pictures fetched in one bulk run, by address (browser mode shares one download per address). */
type RunMemo = Map<string, RunMemoEntry>;

async function fetchProductImage(
  companyId: unknown,
  product: ProductRecord,
  address: string,
  runMemo: RunMemo,
): Promise<string | null> {
  const productKey = `product-id:${memoKey(companyId, product.id)}`;
  const shared = runMemo.get(address);
  if (shared) {
    // Each product keeps its own copy, so the later lookup by product finds it.
    await storeBlob(productKey, shared.blob);
    return shared.display;
  }
  const cached = (await lookUpByProduct(companyId, product.id)) ?? (await lookUpByAddress(companyId, product.id, address));
  if (cached) return cached;
  if (isDesktop()) {
    // Every product gets a file of its own, also when another product of the same run
    // shares its address: the lookup by product must find it later.
    const path = await downloadToCache(address, productImagePath(companyId, product.id, address));
    return path ? toDisplayUrl(path) : null;
  }
  const bytes = await downloadBytes(address);
  if (!bytes) return null;
  const blob = bytesBlob(bytes);
  await Promise.all([storeBlob(`product:${String(companyId)}:${hashImageUrl(address)}`, blob), storeBlob(productKey, blob)]);
  const display = URL.createObjectURL(blob);
  runMemo.set(address, { display, blob });
  return display;
}

export interface DownloadImagesOptions {
  concurrency?: number;
  onItemComplete?: (done: number, total: number) => void;
}

/**
 * Caches every product's main picture with a few workers over one shared queue. Returns
 * the list in its order, each product whose picture is cached carrying its reference.
 */
export async function downloadProductImages(
  companyId: unknown,
  products: ProductRecord[],
  options: DownloadImagesOptions = {},
): Promise<ProductRecord[]> {
  const work = products
    .map((product, index) => ({ product, index, addresses: allImageAddresses(product) }))
    .filter((item) => item.addresses.length > 0);
  const total = work.length;
  const workers = Math.max(1, Math.min(options.concurrency ?? DEFAULT_IMAGE_WORKERS, total));
  const runMemo: RunMemo = new Map();
  const replaced = new Map<number, ProductRecord>();
  let cursor = 0;
  let done = 0;

  async function worker(): Promise<void> {
    while (cursor < total) {
      const item = work[cursor];
      cursor += 1;
      for (const address of item.addresses) {
        const found = await fetchProductImage(companyId, item.product, address, runMemo).catch(() => null);
        if (found) {
          replaced.set(item.index, { ...item.product, image_local: productImageReference(companyId, item.product.id) });
          break;
        }
      }
      done += 1;
      options.onItemComplete?.(done, total);
    }
  }

  await Promise.all(Array.from({ length: workers }, () => worker()));
  return products.map((product, index) => replaced.get(index) ?? product);
}

export function countProductsWithImage(products: ProductRecord[]): number {
  let count = 0;
  for (const product of products) if (mainImageAddress(product) !== null) count += 1;
  return count;
}

/** Removes every cached picture (and, in a browser, the picture database). */
export async function clearImageCache(): Promise<void> {
  if (isDesktop()) await invoke("clear_asset_cache", {});
  else await assetsDatabase.destroy();
}
