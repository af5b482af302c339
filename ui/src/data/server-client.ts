// The catalogue server's three reads (company, categories, products), the URL
// builder every API call uses, and the catalogue version reading.
import { buildSettings } from "../build-settings";
import type { CategoryNode } from "../records/categories";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import { fetchWithTimeout } from "./fetch-with-timeout";
import { getCompanySlug } from "./install-profile";

export const COMPANY_TIMEOUT_MS = 20000;
export const CATEGORIES_TIMEOUT_MS = 30000;
export const PRODUCTS_TIMEOUT_MS = 120000;

export interface CategoriesAnswer {
  categorias: CategoryNode[];
  [member: string]: unknown;
}

export interface ProductsAnswer {
  products: ProductRecord[];
  total_produtos?: unknown;
  total?: unknown;
  [member: string]: unknown;
}

export type QueryParams = Record<string, string | null | undefined>;

// The page's own address: a custom scheme's origin may serialise as "null", so the
// whole address is the base (a path beginning with "/" keeps only its origin part).
function pageBase(): string {
  return typeof window !== "undefined" && window.location ? window.location.href : "http://localhost/";
}

/**
 * The absolute address of an API path. The company path's double slash is part of
 * the server's address, so slashes inside the path are kept as written.
 */
export function buildApiUrl(path: string, query: QueryParams = {}, apiBase: string = buildSettings.apiBase): string {
  const base = apiBase.endsWith("/") ? apiBase.slice(0, -1) : apiBase;
  const joined = base + (path.startsWith("/") ? path : `/${path}`);
  const url = /^https?:\/\//i.test(joined) ? new URL(joined) : new URL(joined, pageBase());
  for (const [name, value] of Object.entries(query)) {
    if (value !== undefined && value !== null) url.searchParams.set(name, value);
  }
  return url.toString();
}

export function companyPath(token: string = buildSettings.apiToken): string {
  return `/companies//list/${token}`;
}

export function companyUrl(slug: string): string {
  return buildApiUrl(companyPath(), { company: slug });
}

async function getJson(url: string, timeoutMs: number, statusMessage: (status: number) => string): Promise<unknown> {
  const response = await fetchWithTimeout(url, { method: "GET", headers: { Accept: "application/json" } }, timeoutMs);
  if (!response.ok) throw new Error(statusMessage(response.status));
  return response.json();
}

export async function fetchCompany(): Promise<CompanyRecord> {
  const slug = getCompanySlug();
  const answer = await getJson(companyUrl(slug), COMPANY_TIMEOUT_MS, (status) => `Erro ao carregar empresa (${status})`);
  const company = Array.isArray(answer) ? answer[0] : undefined;
  if (company === null || typeof company !== "object" || Array.isArray(company)) {
    throw new Error(`Empresa "${slug}" não encontrada.`);
  }
  return company as CompanyRecord;
}

export async function fetchCategories(slug: string = getCompanySlug()): Promise<CategoriesAnswer> {
  const answer = await getJson(
    buildApiUrl(`/categories/${buildSettings.apiToken}`, { company: slug }),
    CATEGORIES_TIMEOUT_MS,
    (status) => `Erro ao carregar categorias (${status})`,
  );
  if (!isObject(answer) || !Array.isArray(answer.categorias)) throw new Error("Resposta de categorias inválida.");
  return answer as CategoriesAnswer;
}

export async function fetchProducts(slug: string = getCompanySlug()): Promise<ProductsAnswer> {
  const answer = await getJson(
    buildApiUrl(`/products/${buildSettings.apiToken}`, { company: slug }),
    PRODUCTS_TIMEOUT_MS,
    (status) => `Erro ao carregar produtos (${status})`,
  );
  if (!isObject(answer) || !Array.isArray(answer.products)) throw new Error("Resposta de produtos inválida.");
  return answer as ProductsAnswer;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** The company's catalogue version as an integer, or null when it has none. */
export function parseCatalogVersion(company: CompanyRecord | null | undefined): number | null {
  const version = company?.versao;
  if (typeof version === "number") return Number.isFinite(version) ? Math.trunc(version) + 0 : null;
  if (typeof version === "string") {
    const digits = /^[+-]?\d+/.exec(version.trim());
    return digits ? Number.parseInt(digits[0], 10) + 0 : null;
  }
  return null;
}

/** A change of version (including from none to a number) means the catalogue changed. */
export function catalogVersionChanged(stored: number | null | undefined, current: number | null | undefined): boolean {
  return (stored ?? null) !== (current ?? null);
}
