// Catalogue records as the server sends them (Portuguese member names), and the
// readings every screen shares. Any member may be missing or null, texts arrive
// untrimmed and numbers may come as texts, so nothing here trusts a member's type.

/** A member the server may omit or send as null. */
export type Maybe<T> = T | null | undefined;

/** Members the UI never reads stay in the record untouched. */
export interface UnknownMembers {
  [member: string]: unknown;
}

export interface ZapConfig extends UnknownMembers {
  chat_zap_widget?: Maybe<string>;
  status_widget?: Maybe<string | number>;
  open?: Maybe<string>;
  close?: Maybe<string>;
  cor?: Maybe<string>;
}

export interface CompanyRecord extends UnknownMembers {
  id?: Maybe<number | string>;
  nome?: Maybe<string>;
  slug?: Maybe<string>;
  versao?: Maybe<number | string>;
  total_produtos?: Maybe<number | string>;
  capa?: Maybe<string>;
  logo?: Maybe<string>;
  logo_dark?: Maybe<string>;
  icon?: Maybe<string>;
  empresa_cor?: Maybe<string>;
  empresa_cor_dark?: Maybe<string>;
  ForceLogin?: Maybe<string>;
  garantia?: Maybe<string>;
  config_zap?: Maybe<ZapConfig>;
  chat_zap?: Maybe<string>;
  loja_oficial?: Maybe<string>;
  cor_pdf?: Maybe<string>;
  layout_pdf?: Maybe<string>;
  // Added by the UI: local copies of the cover and logos.
  capa_local?: Maybe<string>;
  logo_local?: Maybe<string>;
  logo_dark_local?: Maybe<string>;
}

export interface CategoryNameBlock extends UnknownMembers {
  nome?: Maybe<string>;
  categoria?: Maybe<string>;
}

export interface CategoryNode extends UnknownMembers {
  id_categoria?: Maybe<number | string>;
  categoria?: Maybe<string>;
  traducoes?: Maybe<{
    english?: Maybe<CategoryNameBlock>;
    spanish?: Maybe<CategoryNameBlock>;
    portuguese?: Maybe<CategoryNameBlock>;
    [member: string]: unknown;
  }>;
  children?: Maybe<CategoryNode[]>;
}

export interface ImageEntry extends UnknownMembers {
  webp?: Maybe<string>;
  imagem?: Maybe<string>;
}

export interface ApplicationEntry extends UnknownMembers {
  id?: Maybe<number | string>;
  montadora?: Maybe<string>;
  modelo?: Maybe<string>;
  versao?: Maybe<string>;
  anos?: Maybe<string>;
  motor?: Maybe<string>;
  combustivel?: Maybe<string>;
  transmissao?: Maybe<string>;
  direcao?: Maybe<string>;
  diferencial?: Maybe<string>;
  descricao?: Maybe<string>;
  tipo?: Maybe<string>;
  tipo_aplicacao?: Maybe<string>;
}

export interface OemEntry extends UnknownMembers {
  codigo?: Maybe<string>;
  montadora_nome?: Maybe<string>;
  montadora_tipo?: Maybe<string>;
}

export interface ReferenceEntry extends UnknownMembers {
  codigo?: Maybe<string>;
  nome?: Maybe<string>;
  ocultar_nome?: Maybe<string | number>;
}

export interface AdditionalEntry extends UnknownMembers {
  titulo?: Maybe<string>;
  texto?: Maybe<string>;
}

export interface ManualEntry extends UnknownMembers {
  pdf?: Maybe<string>;
  nome_customizado?: Maybe<string>;
  original?: Maybe<string>;
  nome?: Maybe<string>;
  pdf_tipo?: Maybe<string>;
}

export interface VideoEntry extends UnknownMembers {
  url?: Maybe<string>;
}

export interface LinkEntry extends UnknownMembers {
  link?: Maybe<string>;
  url?: Maybe<string>;
  loja?: Maybe<string>;
}

export interface TranslatedCategory extends UnknownMembers {
  id_categoria?: Maybe<number | string>;
  nome?: Maybe<string>;
  slug?: Maybe<string>;
}

export interface TranslationBlock extends UnknownMembers {
  titulo?: Maybe<string>;
  descricao?: Maybe<string>;
  categorias?: Maybe<TranslatedCategory[]>;
}

export interface ProductTranslations extends UnknownMembers {
  portuguese?: Maybe<TranslationBlock>;
  english?: Maybe<TranslationBlock>;
  spanish?: Maybe<TranslationBlock>;
}

export interface ProductRecord extends UnknownMembers {
  id: number;
  codigo?: Maybe<string>;
  titulo?: Maybe<string>;
  slug?: Maybe<string>;
  catalogo?: Maybe<string>;
  categoria?: Maybe<string>;
  categoria_id?: Maybe<string | number>;
  status?: Maybe<string>;
  lancamentoate?: Maybe<string>;
  posicao?: Maybe<string>;
  lado?: Maybe<string>;
  flag?: Maybe<string>;
  situacao?: Maybe<string>;
  caracteristicas?: Maybe<string>;
  texto?: Maybe<string>;
  equivalencia?: Maybe<string>;
  produtos_imagens?: Maybe<ImageEntry[]>;
  produtos_aplicacoes?: Maybe<ApplicationEntry[]>;
  oem?: Maybe<OemEntry[]>;
  referencia_cruzada?: Maybe<ReferenceEntry[]>;
  concorrentecodigos?: Maybe<ReferenceEntry[]>;
  produtos_adicionais?: Maybe<AdditionalEntry[]>;
  produtos_pdf?: Maybe<ManualEntry[]>;
  produtos_videos?: Maybe<VideoEntry[]>;
  video?: Maybe<string>;
  links_compras?: Maybe<LinkEntry[] | string>;
  pecas?: Maybe<number | string>;
  pecas_tipo?: Maybe<string>;
  traducoes?: Maybe<ProductTranslations>;
  // Added by the UI: local address or cache reference of the main image.
  image_local?: Maybe<string>;
}

export interface CatalogSnapshot {
  company: CompanyRecord;
  products: ProductRecord[];
  categories: CategoryNode[];
  totalProducts: number;
}

export const APPLICATION_DEFAULT_CLASS = "Leve";
export const APPLICATION_DEFAULT_TYPE = "CARROS";
export const ZAP_DEFAULT_COLOR = "#25D366";
export const PDF_DEFAULT_COLOR = "#0c66c0";

// ---------------------------------------------------------------------------
// Basic readings

/** pt-BR lower-casing, the one used wherever names are compared. */
export function lowerPt(text: string): string {
  return text.toLocaleLowerCase("pt-BR");
}

export function upperPt(text: string): string {
  return text.toLocaleUpperCase("pt-BR");
}

/**
 * A member read as text: trimmed; a JSON number reads as its decimal text; anything
 * else (missing, null, objects, booleans) reads as "". Empty means missing.
 */
export function readText(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

/** The trimmed text, or null when it is missing or blank. */
export function optionalText(value: unknown): string | null {
  const text = readText(value);
  return text === "" ? null : text;
}

/** A number sent as a JSON number or as a decimal text; null when it is neither. */
export function readNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string") {
    const text = value.trim();
    if (text === "") return null;
    const parsed = Number(text);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** An integer member (ids, counts); texts of integers count, fractions and garbage do not. */
export function readInteger(value: unknown): number | null {
  const parsed = readNumber(value);
  return parsed !== null && Number.isInteger(parsed) ? parsed : null;
}

/** A text sent as a comma list: split on ",", pieces trimmed, empties dropped, order kept. */
export function commaList(value: unknown): string[] {
  const text = readText(value);
  if (text === "") return [];
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

/** A member that should hold a list; anything else reads as an empty list. */
export function readList<T>(value: Maybe<T[]> | unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Names (makers, models, brands) compare without regard to letter case. */
export function sameName(a: unknown, b: unknown): boolean {
  const left = readText(a);
  const right = readText(b);
  return left !== "" && lowerPt(left) === lowerPt(right);
}

// ---------------------------------------------------------------------------
// Products

export function productBrands(product: ProductRecord): string[] {
  return commaList(product.catalogo);
}

export function primaryBrand(product: ProductRecord): string | null {
  return productBrands(product)[0] ?? null;
}

/** Portuguese category names of a product, in server order. */
export function productCategoryNames(product: ProductRecord): string[] {
  return commaList(product.categoria);
}

/** Category ids of a product, in the order of its names; always texts. */
export function productCategoryIds(product: ProductRecord): string[] {
  return commaList(product.categoria_id);
}

export function primaryCategoryName(product: ProductRecord): string | null {
  return productCategoryNames(product)[0] ?? null;
}

export function productImages(product: ProductRecord): ImageEntry[] {
  return readList<ImageEntry>(product.produtos_imagens).filter(
    (entry) => entry !== null && typeof entry === "object",
  );
}

/** The first image entry's WebP rendition, else its source image; null without images. */
export function mainImageAddress(product: ProductRecord): string | null {
  const first = readList<ImageEntry>(product.produtos_imagens)[0];
  if (!first || typeof first !== "object") return null;
  return optionalText(first.webp) ?? optionalText(first.imagem);
}

/** Every image address, WebP before source per entry, empties and repeats dropped. */
export function allImageAddresses(product: ProductRecord): string[] {
  const seen = new Set<string>();
  const addresses: string[] = [];
  for (const entry of productImages(product)) {
    for (const address of [readText(entry.webp), readText(entry.imagem)]) {
      if (address === "" || seen.has(address)) continue;
      seen.add(address);
      addresses.push(address);
    }
  }
  return addresses;
}

export function productApplications(product: ProductRecord): ApplicationEntry[] {
  return readList<ApplicationEntry>(product.produtos_aplicacoes).filter(
    (entry) => entry !== null && typeof entry === "object",
  );
}

export function applicationClass(application: ApplicationEntry): string {
  return optionalText(application.tipo) ?? APPLICATION_DEFAULT_CLASS;
}

export function applicationType(application: ApplicationEntry): string {
  return optionalText(application.tipo_aplicacao) ?? APPLICATION_DEFAULT_TYPE;
}

export function isLaunch(product: ProductRecord): boolean {
  return lowerPt(readText(product.status)) === "lancamento";
}

export interface LaunchDate {
  year: string;
  month: string;
  day: string;
  /** DD/MM/YYYY */
  full: string;
  /** DD/MM, for compact places */
  short: string;
}

/**
 * The launch-until date of a launch product; null for other products and for dates
 * that do not have all three parts.
 */
export function launchDate(product: ProductRecord): LaunchDate | null {
  if (!isLaunch(product)) return null;
  const text = readText(product.lancamentoate);
  if (text === "") return null;
  const parts = text.split("-").map((part) => part.trim());
  if (parts.length !== 3 || parts.some((part) => part === "")) return null;
  const [year, rawMonth, rawDay] = parts;
  const month = rawMonth.padStart(2, "0");
  const day = rawDay.padStart(2, "0");
  return { year, month, day, full: `${day}/${month}/${year}`, short: `${day}/${month}` };
}

/** Lower-case, then capitalise each word (pt-BR rules); words joined by single blanks. */
export function titleCase(value: unknown): string {
  const words = lowerPt(readText(value))
    .split(/\s+/)
    .filter((word) => word !== "");
  return words
    .map((word) => {
      const first = String.fromCodePoint(word.codePointAt(0)!);
      return upperPt(first) + word.slice(first.length);
    })
    .join(" ");
}

/** Buy links; a text in place of the list yields none, entries without an address are dropped. */
export function buyLinks(product: ProductRecord): { address: string; store: string | null }[] {
  const links: { address: string; store: string | null }[] = [];
  for (const entry of readList<LinkEntry>(product.links_compras)) {
    if (!entry || typeof entry !== "object") continue;
    const address = optionalText(entry.link) ?? optionalText(entry.url);
    if (address) links.push({ address, store: optionalText(entry.loja) });
  }
  return links;
}

/** The name of a manual: custom name, original, name, else "Manual {position}" (1-based). */
export function manualDisplayName(entry: ManualEntry, index: number): string {
  return (
    optionalText(entry.nome_customizado) ??
    optionalText(entry.original) ??
    optionalText(entry.nome) ??
    `Manual ${index + 1}`
  );
}

/** A reference entry's brand name, or null when it is hidden ("1") or missing. */
export function referenceBrandName(entry: ReferenceEntry): string | null {
  if (readText(entry.ocultar_nome) === "1") return null;
  return optionalText(entry.nome);
}

/** The product's own warranty note: the additional entry titled "garantia". */
export function warrantyNote(product: ProductRecord): AdditionalEntry | null {
  for (const entry of readList<AdditionalEntry>(product.produtos_adicionais)) {
    if (entry && typeof entry === "object" && lowerPt(readText(entry.titulo)) === "garantia") {
      return entry;
    }
  }
  return null;
}

/** Pieces in the package; null when not stated ("0", empty or unreadable). */
export function piecesCount(product: ProductRecord): number | null {
  const pieces = readNumber(product.pecas);
  return pieces === null || pieces === 0 ? null : pieces;
}

// ---------------------------------------------------------------------------
// Years text of an application

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;

/** Zero-width characters removed, no-break spaces made blanks, white space collapsed, trimmed. */
export function cleanYearsText(value: unknown): string {
  return readText(value)
    .replace(ZERO_WIDTH, "")
    .replace(/\u00A0/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

export interface YearsReading {
  /** The clean text the numbers were read from. */
  clean: string;
  /** Every four-digit number, in the order written. */
  years: number[];
  /** Contains "..." or ends in "/": the range reaches the current year. */
  openEnded: boolean;
  /** Smallest year, or null without years. */
  from: number | null;
  /** Largest year, or the current year when open-ended; null without years. */
  to: number | null;
}

/**
 * The four-digit numbers of a clean years text: every run of four digits, left to right
 * without overlap (the same reading the search's year rule uses).
 */
export function yearNumbers(clean: string): number[] {
  return Array.from(clean.matchAll(/\d{4}/g), (match) => Number(match[0]));
}

export function isOpenEndedYears(clean: string): boolean {
  return clean.includes("...") || /\/\s*$/.test(clean);
}

export function readYearsText(value: unknown, currentYear = new Date().getFullYear()): YearsReading {
  const clean = cleanYearsText(value);
  const years = yearNumbers(clean);
  const openEnded = isOpenEndedYears(clean);
  if (years.length === 0) return { clean, years, openEnded, from: null, to: null };
  const from = Math.min(...years);
  const to = openEnded ? currentYear : Math.max(...years);
  return { clean, years, openEnded, from, to };
}

// ---------------------------------------------------------------------------
// Company

/** `nome` up to the first " - ", then up to the first " LTDA" (case-sensitive), trimmed. */
export function companyShortName(company: CompanyRecord): string {
  const name = readText(company.nome);
  let short = name;
  const dash = short.indexOf(" - ");
  if (dash >= 0) short = short.slice(0, dash);
  const legal = short.indexOf(" LTDA");
  if (legal >= 0) short = short.slice(0, legal);
  short = short.trim();
  return short === "" ? name : short;
}

/** Address of the company icon: `icon`, else `logo`; null when neither is set. */
export function companyIconSource(company: CompanyRecord): string | null {
  return optionalText(company.icon) ?? optionalText(company.logo);
}

/**
 * A colour text as the brand colour: "#" plus 3 or 6 hex digits unchanged, the bare
 * digits get a "#", any other non-empty text passes unchanged, blank gives null.
 */
export function readBrandColor(value: unknown): string | null {
  const text = readText(value);
  if (text === "") return null;
  if (/^[0-9a-fA-F]{3}$|^[0-9a-fA-F]{6}$/.test(text)) return `#${text}`;
  return text;
}

/** Accent colour of the PDF catalogue: `cor_pdf`, else `empresa_cor`, else the default blue. */
export function pdfAccentColor(company: CompanyRecord): string {
  return readBrandColor(company.cor_pdf) ?? readBrandColor(company.empresa_cor) ?? PDF_DEFAULT_COLOR;
}

/** The company requires a login when `ForceLogin` is exactly "S". */
export function companyForcesLogin(company: CompanyRecord): boolean {
  return readText(company.ForceLogin) === "S";
}

/**
 * The snapshot total: the products answer's "total_produtos", else its "total", else
 * the company's `total_produtos`, else 0.
 */
export function readTotalProducts(answer: unknown, company: CompanyRecord | null): number {
  const members = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  return (
    readInteger(members.total_produtos) ??
    readInteger(members.total) ??
    readInteger(company?.total_produtos) ??
    0
  );
}

// ---------------------------------------------------------------------------
// Categories

/** Category ids compare as texts. */
export function categoryId(node: CategoryNode): string {
  return readText(node.id_categoria);
}

export function categoryChildren(node: CategoryNode): CategoryNode[] {
  return readList<CategoryNode>(node.children).filter(
    (child) => child !== null && typeof child === "object",
  );
}

/** Ids of the node and all its descendants. */
export function categorySubtreeIds(node: CategoryNode): Set<string> {
  const ids = new Set<string>();
  const pending: CategoryNode[] = [node];
  while (pending.length > 0) {
    const current = pending.pop()!;
    const id = categoryId(current);
    if (id !== "") ids.add(id);
    pending.push(...categoryChildren(current));
  }
  return ids;
}

/** The node with the given id anywhere in the tree, depth first in tree order. */
export function findCategory(nodes: CategoryNode[], id: string): CategoryNode | null {
  const wanted = id.trim();
  for (const node of nodes) {
    if (!node || typeof node !== "object") continue;
    if (categoryId(node) === wanted) return node;
    const found = findCategory(categoryChildren(node), wanted);
    if (found) return found;
  }
  return null;
}

/** A product belongs to a category when one of its category ids lies in that subtree. */
export function productInCategory(product: ProductRecord, subtree: Set<string>): boolean {
  return productCategoryIds(product).some((id) => subtree.has(id));
}
