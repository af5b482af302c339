// The readings behind the product page: the product a route names, gallery, code lists,
// video ids, application groups, tabs, help by WhatsApp, purchase links, compatible
// products and the comparison's additional-information rows. React-free.
import { hasDescription, localizedDescription, translationSearchTexts } from "../records/catalog-texts";
import type { CompanyRecord } from "../records/company";
import { ZAP_DEFAULT_COLOR } from "../records/company";
import type { Locale } from "../i18n/i18n";
import {
  applicationType,
  buyLinks,
  productApplications,
  productCategoryNames,
  type AdditionalEntry,
  type ApplicationEntry,
  type ProductRecord,
  type ReferenceEntry,
} from "../records/product";
import { commaList, lowerPt, optionalText, readList, readText, upperPt } from "../records/read";
import { isBlobAddress, isProductImageReference } from "../data/image-cache";
import { looseEqual, titleCollator } from "../search/text-forms";

/** A whole number above 0 names an id; anything else, or an id nobody has, a slug. */
export function findProduct(products: readonly ProductRecord[], parameter: string): ProductRecord | null {
  if (/^\d+$/.test(parameter)) {
    const id = Number(parameter);
    if (id > 0) {
      const byId = products.find((product) => product.id === id);
      if (byId) return byId;
    }
  }
  if (parameter === "") return null;
  return products.find((product) => readText(product.slug) === parameter) ?? null;
}

/** One image per listed entry (WebP before source), blanks and repeats dropped. */
export function listedImages(product: ProductRecord): string[] {
  const seen = new Set<string>();
  for (const entry of readList<Record<string, unknown>>(product.produtos_imagens)) {
    if (!entry || typeof entry !== "object") continue;
    const address = optionalText(entry.webp) ?? optionalText(entry.imagem);
    if (address !== null) seen.add(address);
  }
  return [...seen];
}

/** The gallery; `resolvedMain` is the cached main image when the product refers to one. */
export function galleryImages(product: ProductRecord, resolvedMain: string | null): string[] {
  const listed = listedImages(product);
  const local = readText(product.image_local);
  if (isProductImageReference(local)) {
    const main = resolvedMain ?? listed[0];
    return main === undefined ? [] : [main, ...listed.slice(1)];
  }
  if (local !== "" && !isBlobAddress(local)) return [local, ...listed.filter((address) => address !== local)];
  return listed;
}

export interface CodeEntry {
  code: string;
  name: string | null;
}

export function oemEntries(product: ProductRecord): CodeEntry[] {
  const entries: CodeEntry[] = [];
  for (const oem of readList<Record<string, unknown>>(product.oem)) {
    if (!oem || typeof oem !== "object") continue;
    const name = optionalText(oem.montadora_nome);
    for (const code of commaList(oem.codigo)) entries.push({ code, name });
  }
  return entries;
}

export function crossReferenceEntries(product: ProductRecord): CodeEntry[] {
  const entries: CodeEntry[] = [];
  const records = [...readList<ReferenceEntry>(product.referencia_cruzada), ...readList<ReferenceEntry>(product.concorrentecodigos)];
  for (const record of records) {
    if (!record || typeof record !== "object") continue;
    const name = readText(record.ocultar_nome) === "1" ? null : optionalText(record.nome);
    for (const code of commaList(record.codigo)) entries.push({ code, name });
  }
  return entries;
}

const BARE_VIDEO_ID = /^[A-Za-z0-9_-]{6,20}$/;
const SHORT_HOSTS = new Set(["youtu.be", "www.youtu.be"]);
const MAIN_HOSTS = new Set(["youtube.com", "www.youtube.com", "m.youtube.com", "youtube-nocookie.com", "www.youtube-nocookie.com"]);

/** The video id a reference names, or null when it names none. */
export function videoId(reference: unknown): string | null {
  const text = readText(reference).replace(/,+$/, "").trim();
  if (text === "") return null;
  if (BARE_VIDEO_ID.test(text)) return text;
  let address: URL;
  try {
    address = new URL(/^http/i.test(text) ? text : `https://${text}`);
  } catch {
    return null;
  }
  const host = address.hostname.toLowerCase();
  let id = "";
  if (SHORT_HOSTS.has(host)) {
    id = address.pathname.replace(/\//g, "");
  } else if (MAIN_HOSTS.has(host)) {
    const segments = address.pathname.split("/").filter((segment) => segment !== "");
    const embed = segments.indexOf("embed");
    id = address.searchParams.get("v") ?? (embed >= 0 ? segments[embed + 1] ?? "" : segments[segments.length - 1] ?? "");
  } else {
    return null;
  }
  id = id.trim();
  return id === "" ? null : id;
}

export function videoEmbedAddress(id: string): string {
  return `https://www.youtube.com/embed/${encodeURIComponent(id)}`;
}

export function productVideoIds(product: ProductRecord): string[] {
  const references: unknown[] = readText(product.video).split(",");
  for (const entry of readList<Record<string, unknown>>(product.produtos_videos)) {
    if (entry && typeof entry === "object") references.push(entry.url);
  }
  const ids: string[] = [];
  for (const reference of references) {
    const id = videoId(reference);
    if (id !== null && !ids.includes(id)) ids.push(id);
  }
  return ids;
}

export interface ApplicationGroup {
  manufacturer: string;
  type: string;
  applications: ApplicationEntry[];
}

/** By manufacturer (pt-BR case-insensitive), sorted with pt-BR collation; rows keep their order. */
export function applicationGroups(product: ProductRecord): ApplicationGroup[] {
  const groups = new Map<string, ApplicationGroup>();
  for (const application of productApplications(product)) {
    const manufacturer = readText(application.montadora);
    if (manufacturer === "") continue;
    const key = lowerPt(manufacturer);
    let group = groups.get(key);
    if (!group) {
      group = { manufacturer: upperPt(manufacturer), type: upperPt(applicationType(application)), applications: [] };
      groups.set(key, group);
    }
    group.applications.push(application);
  }
  return [...groups.values()].sort((a, b) => titleCollator.compare(a.manufacturer, b.manufacturer));
}

/** The application's details, each trimmed and upper-cased, empties left out. */
export function applicationDetails(application: ApplicationEntry): string[] {
  return [application.motor, application.transmissao, application.combustivel, application.diferencial, application.direcao, application.descricao]
    .map((value) => upperPt(readText(value)))
    .filter((value) => value !== "");
}

export type TabId = "aplicacoes" | "descricao" | "oem" | "equivalencias" | "adicionais" | "garantia" | "manuais" | "videos";

export const TAB_ORDER: readonly TabId[] = ["aplicacoes", "descricao", "oem", "equivalencias", "adicionais", "garantia", "manuais", "videos"];

export interface TabCount {
  id: TabId;
  count: number;
}

/** The tabs that exist (count above 0), in their fixed order. */
export function productTabs(product: ProductRecord, company: CompanyRecord | null): TabCount[] {
  const counts: Record<TabId, number> = {
    aplicacoes: productApplications(product).length,
    descricao: hasDescription(product) ? 1 : 0,
    oem: oemEntries(product).length,
    equivalencias: crossReferenceEntries(product).length + (readText(product.equivalencia) === "" ? 0 : 1),
    adicionais: readList(product.produtos_adicionais).length,
    garantia: readText(company?.garantia) === "" ? 0 : 1,
    manuais: readList(product.produtos_pdf).length,
    videos: productVideoIds(product).length,
  };
  return TAB_ORDER.filter((id) => counts[id] > 0).map((id) => ({ id, count: counts[id] }));
}

/** The current tab stays while the product has it; otherwise the first one. */
export function keptTab(current: TabId | null, tabs: readonly TabCount[]): TabId | null {
  if (current !== null && tabs.some((tab) => tab.id === current)) return current;
  return tabs[0]?.id ?? null;
}

export function descriptionHtml(product: ProductRecord, locale: Locale): string | null {
  return localizedDescription(product, locale);
}

const HOURS = /^(\d{1,2}):(\d{2})$/;

/** "H:MM" or "HH:MM" with the hour padded; null when unreadable. */
export function readHours(value: unknown): string | null {
  const match = HOURS.exec(readText(value));
  return match ? `${match[1].padStart(2, "0")}:${match[2]}` : null;
}

/** The time in São Paulo as "HH:MM" on a 24-hour clock. */
export function saoPauloTime(now: Date): string {
  const parts = new Intl.DateTimeFormat("en-GB", { timeZone: "America/Sao_Paulo", hour: "2-digit", minute: "2-digit", hourCycle: "h23" }).formatToParts(now);
  const part = (type: string) => parts.find((entry) => entry.type === type)?.value ?? "00";
  return `${part("hour")}:${part("minute")}`;
}

export interface HelpButton {
  phone: string;
  color: string;
}

/** The help button's phone and icon colour, or null when it is not offered right now. */
export function helpButton(company: CompanyRecord | null, now: Date): HelpButton | null {
  if (!company) return null;
  const config = company.config_zap && typeof company.config_zap === "object" ? company.config_zap : {};
  const phone = optionalText(config.chat_zap_widget) ?? optionalText(company.chat_zap);
  if (phone === null || readText(config.status_widget) === "0") return null;
  const open = readHours(config.open);
  const close = readHours(config.close);
  if (open === null || close === null) return null;
  const time = saoPauloTime(now);
  if (!(open <= time && time <= close)) return null;
  return { phone, color: optionalText(config.cor) ?? ZAP_DEFAULT_COLOR };
}

export function productWebAddress(webBase: string, company: CompanyRecord | null, product: ProductRecord): string {
  return `${webBase.replace(/\/$/, "")}/${readText(company?.slug)}/produto/${readText(product.id)}/${readText(product.slug)}`;
}

export function whatsappAddress(phone: string, message: string): string {
  const query = new URLSearchParams({ phone: phone.replace(/\D/g, ""), text: message });
  return `https://api.whatsapp.com/send?${query.toString()}`;
}

export interface PurchaseLink {
  address: string;
  store: string | null;
}

/** The product's own links, else one search in the company's official store. */
export function purchaseLinks(product: ProductRecord, company: CompanyRecord | null): PurchaseLink[] {
  const links = buyLinks(product);
  if (links.length > 0) return links;
  const store = readText(company?.loja_oficial).replace(/\/$/, "");
  const code = readText(product.codigo);
  if (store === "" || code === "") return [];
  return [{ address: `${store}/${code}?sb=storefront_url#D[${code}]`, store: null }];
}

/** The first application of the product loosely equal to `wanted` in manufacturer and model. */
export function matchingApplication(product: ProductRecord, wanted: ApplicationEntry): ApplicationEntry | null {
  const manufacturer = readText(wanted.montadora);
  const model = readText(wanted.modelo);
  return (
    productApplications(product).find(
      (application) => looseEqual(readText(application.montadora), manufacturer) && looseEqual(readText(application.modelo), model),
    ) ?? null
  );
}

export function compatibleProducts(products: readonly ProductRecord[], wanted: ApplicationEntry): ProductRecord[] {
  return products.filter((product) => matchingApplication(product, wanted) !== null);
}

/** Keeps the products whose code, title, categories or translation texts contain the filter. */
export function filterCompatible(products: readonly ProductRecord[], filter: string): ProductRecord[] {
  const wanted = filter.trim().toLowerCase();
  if (wanted === "") return [...products];
  const has = (text: string) => text.toLowerCase().includes(wanted);
  return products.filter(
    (product) =>
      has(readText(product.codigo)) ||
      has(readText(product.titulo)) ||
      has(readText(product.categoria)) ||
      productCategoryNames(product).some(has) ||
      translationSearchTexts(product).some(has),
  );
}

export const OTHER_CATEGORY = "Outros";

export interface ProductGroup {
  category: string;
  products: ProductRecord[];
}

/** By first Portuguese category ("Outros" without one), groups in pt-BR order. */
export function groupByCategory(products: readonly ProductRecord[]): ProductGroup[] {
  const groups = new Map<string, ProductRecord[]>();
  for (const product of products) {
    const category = productCategoryNames(product)[0] ?? OTHER_CATEGORY;
    const list = groups.get(category);
    if (list) list.push(product);
    else groups.set(category, [product]);
  }
  return [...groups.entries()]
    .map(([category, members]) => ({ category, products: members }))
    .sort((a, b) => titleCollator.compare(a.category, b.category));
}

export function compatibleCountText(count: number): string {
  return count === 1 ? "1 produto compatível" : `${count} produtos compatíveis`;
}

export interface AdditionalRow {
  title: string;
  /** One cell per product: its text, or "—". */
  cells: string[];
}

/** Rows of distinct titles (exact after trimming, "garantia" left out); cells match ignoring case. */
export function additionalRows(products: readonly ProductRecord[]): AdditionalRow[] {
  const entriesOf = (product: ProductRecord) =>
    readList<AdditionalEntry>(product.produtos_adicionais).filter((entry) => entry !== null && typeof entry === "object");
  const titles: string[] = [];
  for (const product of products) {
    for (const entry of entriesOf(product)) {
      const title = readText(entry.titulo);
      if (title === "" || lowerPt(title) === "garantia" || titles.includes(title)) continue;
      titles.push(title);
    }
  }
  return titles.map((title) => ({
    title,
    cells: products.map((product) => {
      const entry = entriesOf(product).find((candidate) => lowerPt(readText(candidate.titulo)) === lowerPt(title));
      return optionalText(entry?.texto) ?? "—";
    }),
  }));
}
