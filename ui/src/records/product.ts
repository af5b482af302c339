// The product record, its nested entries and the readings every screen shares.
import { commaList, lowerPt, type Maybe, optionalText, readList, readNumber, readText, type UnknownMembers } from "./read";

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

export const APPLICATION_DEFAULT_CLASS = "Leve";
export const APPLICATION_DEFAULT_TYPE = "CARROS";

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
