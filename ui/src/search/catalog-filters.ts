// The filter state of a screen and what the search engine is given.

export type SearchMode = "sku" | "oem" | "cross";
export type SortField = "access" | "title" | "code";

export const SEARCH_MODES: readonly SearchMode[] = ["sku", "oem", "cross"];
export const SORT_FIELDS: readonly SortField[] = ["access", "title", "code"];

export interface CatalogFilters {
  /** Panel search text as typed. */
  search: string;
  searchMode: SearchMode;
  /** Selected category id, as text. */
  category: string;
  /** Selected brand. */
  catalogo: string;
  /** Selected manufacturer (upper-case display form). */
  montadora: string;
  /** Selected model (upper-case display form). */
  modelo: string;
  /** Selected year, four digits. */
  ano: string;
  sortField: SortField;
}

export interface SearchCriteria extends CatalogFilters {
  /** The applied top-bar search; empty when none. */
  globalSearch: string;
}

export const DEFAULT_FILTERS: Readonly<CatalogFilters> = Object.freeze({
  search: "",
  searchMode: "sku",
  category: "",
  catalogo: "",
  montadora: "",
  modelo: "",
  ano: "",
  sortField: "access",
});

export function isSearchMode(value: unknown): value is SearchMode {
  return SEARCH_MODES.includes(value as SearchMode);
}

export function isSortField(value: unknown): value is SortField {
  return SORT_FIELDS.includes(value as SortField);
}

/**
 * Filters from an untrusted object (navigation state, a restored snapshot): each field
 * taken only with its expected type, the rest from the defaults.
 */
export function readFilters(value: unknown, sortField: SortField): CatalogFilters {
  const source = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const text = (member: keyof CatalogFilters): string =>
    typeof source[member] === "string" ? (source[member] as string) : (DEFAULT_FILTERS[member] as string);
  return {
    search: text("search"),
    searchMode: isSearchMode(source.searchMode) ? source.searchMode : DEFAULT_FILTERS.searchMode,
    category: typeof source.category === "number" ? String(source.category) : text("category"),
    catalogo: text("catalogo"),
    montadora: text("montadora"),
    modelo: text("modelo"),
    ano: text("ano"),
    sortField,
  };
}

/** A facet counts as selected when it is not blank. */
export function isSet(value: string): boolean {
  return value.trim() !== "";
}

export function hasFacet(filters: CatalogFilters): boolean {
  return (
    isSet(filters.category) ||
    isSet(filters.catalogo) ||
    isSet(filters.montadora) ||
    isSet(filters.modelo) ||
    isSet(filters.ano)
  );
}
