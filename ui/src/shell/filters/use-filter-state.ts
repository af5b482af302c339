// The filter state holder of one screen: the filters, their option lists and reset.
import { useCallback, useMemo, useState } from "react";
import type { CategoryNode } from "../../records/categories";
import type { ProductRecord } from "../../records/product";
import { facetOptions, invalidateFilters, type FacetOptions } from "../../search/engine";
import { DEFAULT_FILTERS, readFilters, type CatalogFilters } from "../../search/catalog-filters";
import { readSortField } from "./sort-preference";
import { useSearchIndexesReady } from "./use-search-indexes";

/** Before the indexes are prepared: no option lists yet, and the whole category tree. */
function unpreparedOptions(categories: readonly CategoryNode[]): FacetOptions {
  return { manufacturers: [], brands: [], models: [], years: [], categoryTree: Array.isArray(categories) ? [...categories] : [] };
}

export interface FilterStateInput {
  /**
   * Defaults, navigation state or a restored snapshot, read field by field (anything of
   * the wrong type falls back to the default); its sort order is not used.
   */
  initialFilters?: unknown;
  products: readonly ProductRecord[];
  categories: readonly CategoryNode[];
  /** The applied top-bar search. */
  globalSearch: string;
  /**
   * False while the catalogue is still being read: the filters are kept as they are (a
   * restored or navigated selection must meet the loaded catalogue, never an empty list),
   * with no options and no indexes until it is true.
   */
  active?: boolean;
}

export interface FilterState {
  filters: CatalogFilters;
  setFilters: (next: CatalogFilters | ((current: CatalogFilters) => CatalogFilters)) => void;
  manufacturerOptions: string[];
  brandOptions: string[];
  modelOptions: string[];
  yearOptions: string[];
  categoryTree: CategoryNode[];
  /**
   * Whether the search indexes are prepared. Until then the option lists are empty (a
   * selection still shows), the category tree is whole, and the screen waits to answer
   * what needs the indexes.
   */
  indexesReady: boolean;
  /** Every field back to its default but the sort order. */
  reset: () => void;
}

export function useFilterState({ initialFilters, products, categories, globalSearch, active = true }: FilterStateInput): FilterState {
  const [filters, setFilters] = useState<CatalogFilters>(() => readFilters(initialFilters, readSortField()));

  const indexesReady = useSearchIndexesReady(products, active);
  const options: FacetOptions = useMemo(
    () => (indexesReady ? facetOptions(products, filters, globalSearch, categories) : unpreparedOptions(categories)),
    [indexesReady, products, filters, globalSearch, categories],
  );

  // Selections the new options no longer offer go at once, before anything renders
  // with them; each pass only clears fields, so this settles within a few renders.
  // Options not worked out yet offer nothing and clear nothing.
  const settled = indexesReady ? invalidateFilters(filters, options) : filters;
  if (settled !== filters) setFilters(settled);

  const reset = useCallback(() => {
    setFilters((current) => ({ ...DEFAULT_FILTERS, sortField: current.sortField }));
  }, []);

  return {
    filters,
    setFilters,
    manufacturerOptions: options.manufacturers,
    brandOptions: options.brands,
    modelOptions: options.models,
    yearOptions: options.years,
    categoryTree: options.categoryTree,
    indexesReady,
    reset,
  };
}
