// What the engine reads of one product, worked out once per product object. A new
// snapshot brings new objects, so the weak association lets the old entries go.
import { productApplications, productBrands, productCategoryIds, type ProductRecord } from "../records/product";
import { commaList, readList, readText } from "../records/read";
import { translationSearchTexts } from "../records/catalog-texts";
import { compactText, lowerForm, stripMarkup, tokenNormalForm } from "./text-forms";
import { optionText, type OptionText } from "./option-list";
import { yearFacts, type YearFacts } from "./year-rule";

/** Searched members beyond the fixed ones, in the order their texts are indexed. */
const KEYWORD_MEMBERS = [
  "tags",
  "marcadores",
  "palavra_chave",
  "palavras_chave",
  "keywords",
  "keyword",
  "termos",
  "termos_busca",
  "search_terms",
  "pecas",
  "pecas_tipo",
  "como_funciona",
  "equivalenciashow",
  "codigos_antigos",
  "relacionados",
  "acompanha",
  "opcionais",
  "links_compras",
] as const;

/** Strings nested deeper than this below a keyword member are not searched. */
const KEYWORD_DEPTH = 3;

const APPLICATION_MEMBERS = [
  "montadora",
  "modelo",
  "anos",
  "motor",
  "versao",
  "combustivel",
  "transmissao",
  "direcao",
  "diferencial",
  "descricao",
  "tipo",
  "tipo_aplicacao",
] as const;

export interface ApplicationFacts {
  maker: OptionText;
  model: OptionText;
  years: YearFacts;
}

export interface ProductIndex {
  /** Lower form of every searched product text, joined by blanks. */
  productText: string;
  /** Lower form of every application text, joined by blanks. */
  applicationText: string;
  /** Token normal form of product text and application text. */
  normalizedText: string;
  /** Lower form of `codigo`. */
  code: string;
  /** Texts a code match looks into (lower form). */
  codeMatches: string[];
  /** Texts a code scores against (lower form), shortest first. */
  codeScores: string[];
  /** Title, categories and every translation text (lower form), shortest first. */
  titles: string[];
  /** OEM code parts and makers (lower form), for the panel's OEM mode. */
  oemMatches: string[];
  /** Whole OEM codes, their parts and makers (lower form), shortest first. */
  oemScores: string[];
  /** Codes and names of cross references and competitor codes (lower form), shortest first. */
  crossTexts: string[];
  applications: ApplicationFacts[];
  brands: OptionText[];
  categoryIds: string[];
  /**
   * The texts a top-bar token looks into, in two parts joined by NUL: code and titles
   * (all the panel's SKU mode reads), then the other code texts and the normalised
   * text. A term without NUL is found in a joined text exactly when one of its texts
   * holds it, so one search replaces several. The product and application texts are
   * left out: a term without combining marks found in them is also found in the
   * normalised text, which keeps every character but the marks.
   */
  skuText: string;
  restText: string;
}

const indexes = new WeakMap<ProductRecord, ProductIndex>();

// Makers, models and years texts repeat across thousands of applications; one reading
// of each serves them all.
const optionTexts = new Map<string, OptionText>();
const yearReadings = new Map<string, YearFacts>();
const INTERNED_LIMIT = 50_000;

function interned<T>(cache: Map<string, T>, text: string, read: (text: string) => T): T {
  let value = cache.get(text);
  if (value === undefined) {
    value = read(text);
    if (cache.size >= INTERNED_LIMIT) cache.clear();
    cache.set(text, value);
  }
  return value;
}

export function productIndex(product: ProductRecord): ProductIndex {
  let index = indexes.get(product);
  if (!index) {
    index = buildProductIndex(product);
    indexes.set(product, index);
  }
  return index;
}

function entries(value: unknown): Record<string, unknown>[] {
  return readList<unknown>(value).filter(
    (entry): entry is Record<string, unknown> => entry !== null && typeof entry === "object",
  );
}

function collectKeywordStrings(value: unknown, depth: number, into: string[]): void {
  if (typeof value === "string") {
    into.push(value);
    return;
  }
  if (depth >= KEYWORD_DEPTH || value === null || typeof value !== "object") return;
  const children = Array.isArray(value) ? value : Object.values(value);
  for (const child of children) collectKeywordStrings(child, depth + 1, into);
}

/** Equivalences may carry markup; as codes they are read without it. */
export function equivalenceCodes(product: ProductRecord): { whole: string; parts: string[] } {
  const whole = stripMarkup(readText(product.equivalencia));
  return { whole, parts: commaList(whole) };
}

function joinPieces(pieces: string[]): string {
  const kept: string[] = [];
  for (const piece of pieces) {
    const clean = stripMarkup(piece);
    if (clean) kept.push(clean);
  }
  return lowerForm(kept.join(" "));
}

function lowerList(texts: string[]): string[] {
  const list: string[] = [];
  for (const text of texts) if (text) list.push(lowerForm(text));
  return list;
}

/**
 * A list only ever scored as a whole, shortest text first: a longer text cannot score
 * better than its length allows, so a scan can stop at the first text too long to win.
 */
function shortestFirst(texts: string[]): string[] {
  return texts.sort((a, b) => a.length - b.length);
}

function buildProductIndex(product: ProductRecord): ProductIndex {
  const oem = entries(product.oem);
  const references = [...entries(product.referencia_cruzada), ...entries(product.concorrentecodigos)];
  const brands = productBrands(product);
  const translations = translationSearchTexts(product);
  const equivalence = equivalenceCodes(product);
  const code = readText(product.codigo);
  const title = readText(product.titulo);
  const category = readText(product.categoria);

  const pieces: string[] = [];
  for (const member of [
    "codigo", "titulo", "catalogo", "categoria", "status", "flag", "posicao", "lado",
    "situacao", "equivalencia", "texto", "caracteristicas",
  ]) {
    pieces.push(readText(product[member]));
  }
  pieces.push(...brands);
  for (const entry of oem) {
    pieces.push(readText(entry.codigo), readText(entry.montadora_nome), readText(entry.montadora_tipo));
    pieces.push(...commaList(entry.codigo));
  }
  for (const entry of references) pieces.push(readText(entry.codigo), readText(entry.nome));
  for (const entry of entries(product.produtos_adicionais)) {
    pieces.push(readText(entry.titulo), readText(entry.texto));
  }
  for (const entry of entries(product.produtos_pdf)) {
    pieces.push(readText(entry.nome), readText(entry.nome_customizado));
  }
  for (const member of KEYWORD_MEMBERS) collectKeywordStrings(product[member], 0, pieces);
  pieces.push(...translations);

  const applications = productApplications(product);
  const applicationPieces: string[] = [];
  for (const application of applications) {
    for (const member of APPLICATION_MEMBERS) applicationPieces.push(readText(application[member]));
  }

  const productText = joinPieces(pieces);
  const applicationText = joinPieces(applicationPieces);
  const normalized = compactText(tokenNormalForm(`${productText} ${applicationText}`));

  const oemParts = oem.flatMap((entry) => commaList(entry.codigo));
  const oemMakers = oem.map((entry) => readText(entry.montadora_nome));
  const referenceCodes = references.map((entry) => readText(entry.codigo));

  const codeMatches = lowerList([code, ...oemParts, ...referenceCodes, ...equivalence.parts]);
  const codeScores = shortestFirst(lowerList([
    code,
    ...oem.flatMap((entry) => [readText(entry.codigo), ...commaList(entry.codigo)]),
    ...referenceCodes,
    equivalence.whole,
    ...equivalence.parts,
  ]));
  // Translated descriptions are markup; as titles they are read without it, so a search
  // for "strong" or "li" does not find every product with a formatted description.
  const titles = shortestFirst(lowerList([title, category, ...translations.map(stripMarkup)]));
  const lowerCode = lowerForm(code);
  const skuText = [lowerCode, ...titles].join("\0");
  const restText = [...codeMatches, normalized].join("\0");

  return {
    productText,
    applicationText,
    // A view into the joined text rather than a second copy.
    normalizedText: restText.slice(restText.length - normalized.length),
    code: lowerCode,
    codeMatches,
    codeScores,
    titles,
    oemMatches: lowerList([...oemParts, ...oemMakers]),
    oemScores: shortestFirst(
      lowerList(
        oem.flatMap((entry) => [
          readText(entry.codigo),
          ...commaList(entry.codigo),
          readText(entry.montadora_nome),
        ]),
      ),
    ),
    crossTexts: shortestFirst(
      lowerList(references.flatMap((entry) => [readText(entry.codigo), readText(entry.nome)])),
    ),
    applications: applications.map((application) => ({
      maker: interned(optionTexts, readText(application.montadora), optionText),
      model: interned(optionTexts, readText(application.modelo), optionText),
      years: interned(yearReadings, readText(application.anos), yearFacts),
    })),
    brands: brands.map(optionText).filter((brand) => brand.clean !== ""),
    categoryIds: productCategoryIds(product),
    skuText,
    restText,
  };
}
