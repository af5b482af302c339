// Which products a query keeps: the two text searches and the five facets.
import { lowerPt } from "../records/read";
import type { CatalogFilters, SearchMode } from "./catalog-filters";
import { cleanForm, lowerForm } from "./text-forms";
import { isCodeQuery, isYearToken, tokenize } from "./tokens";
import type { ProductIndex } from "./product-index";
import { wantedYear, type WantedYear } from "./year-rule";
import { bestScore, termScore } from "./scoring";

/** Category id → ids of that category and all its descendants. */
export type CategoryIndex = ReadonlyMap<string, ReadonlySet<string>>;

interface GlobalToken {
  text: string;
  /** Set for year tokens, which only the application years answer. */
  year: WantedYear | null;
}

/** The two text searches of a query, prepared once for every product. */
export interface TextQuery {
  /** Top-bar text trimmed and lower-cased; "" when none is applied. */
  global: string;
  tokens: GlobalToken[];
  codeQuery: boolean;
  /** Panel text trimmed and lower-cased; "" when none. */
  panel: string;
  mode: SearchMode;
}

export function textQuery(globalSearch: string, panelSearch: string, mode: SearchMode): TextQuery {
  const global = lowerForm(globalSearch.trim());
  const words = global ? tokenize(global) : [];
  return {
    global,
    tokens: words.map((text) => ({ text, year: isYearToken(text) ? wantedYear(text) : null })),
    codeQuery: isCodeQuery(words),
    panel: lowerForm(panelSearch.trim()),
    mode,
  };
}

export function hasTextSearch(query: TextQuery): boolean {
  return query.global !== "" || query.panel !== "";
}

function someHolds(texts: readonly string[], term: string): boolean {
  for (const text of texts) if (text.includes(term)) return true;
  return false;
}

// Terms the joined texts cannot answer exactly: NUL joins them, and a combining mark
// may be reordered by the decomposition behind the normalised text.
const NEEDS_EXACT_PATH = /[\0\p{M}]/u;

/** Whether a term is answered by a plain search of the joined texts. */
export function joinedTextAnswers(term: string): boolean {
  return !NEEDS_EXACT_PATH.test(term);
}

/** A top-bar token other than a year against one product (years go by the facet columns). */
function tokenMatches(index: ProductIndex, token: GlobalToken, codeQuery: boolean): boolean {
  const term = token.text;
  if (!NEEDS_EXACT_PATH.test(term)) return index.skuText.includes(term) || index.restText.includes(term);
  if (someHolds(index.codeMatches, term) || someHolds(index.titles, term)) return true;
  if (index.normalizedText.includes(term)) return true;
  return !codeQuery && (index.applicationText.includes(term) || index.productText.includes(term));
}

function panelMatches(index: ProductIndex, panel: string, mode: SearchMode): boolean {
  switch (mode) {
    case "oem":
      return someHolds(index.oemMatches, panel);
    case "cross":
      return someHolds(index.crossTexts, panel);
    default:
      if (!panel.includes("\0")) return index.skuText.includes(panel);
      return index.code.includes(panel) || someHolds(index.titles, panel);
  }
}

/** One top-bar token other than a year against one product. */
export function matchesToken(index: ProductIndex, query: TextQuery, token: number): boolean {
  return tokenMatches(index, query.tokens[token], query.codeQuery);
}

export function matchesPanel(index: ProductIndex, query: TextQuery): boolean {
  return panelMatches(index, query.panel, query.mode);
}

/** The panel search's part of a kept product's relevance. */
export function panelScore(index: ProductIndex, panel: string, mode: SearchMode): number {
  switch (mode) {
    case "oem":
      return bestScore(index.oemScores, panel);
    case "cross":
      return bestScore(index.crossTexts, panel);
    default: {
      const byCode = termScore(index.code, panel) ?? Infinity;
      // Titles start at 1000: a code scoring below that cannot be beaten.
      return byCode < 1000 ? byCode : Math.min(byCode, 1000 + bestScore(index.titles, panel));
    }
  }
}

/** A selected name as loose equality compares it; "" matches nothing. */
function selectionKey(selection: string): string | null {
  if (selection.trim() === "") return null;
  return lowerPt(cleanForm(selection));
}

/** The facet selections of a query; null where nothing is selected. */
export interface FacetQuery {
  categories: ReadonlySet<string> | null;
  brand: string | null;
  maker: string | null;
  model: string | null;
  year: WantedYear | null;
}

const NO_CATEGORIES: ReadonlySet<string> = new Set();

export function facetQuery(filters: CatalogFilters, categoryIndex: CategoryIndex): FacetQuery {
  const category = filters.category.trim();
  return {
    categories: category ? (categoryIndex.get(category) ?? NO_CATEGORIES) : null,
    brand: selectionKey(filters.catalogo),
    maker: selectionKey(filters.montadora),
    model: selectionKey(filters.modelo),
    year: filters.ano.trim() ? wantedYear(filters.ano) : null,
  };
}

export function hasAnyFacet(facets: FacetQuery): boolean {
  return (
    facets.categories !== null ||
    facets.brand !== null ||
    facets.maker !== null ||
    facets.model !== null ||
    facets.year !== null
  );
}
