// Which products the home screen lists and the count its tool bar shows.
import type { ProductRecord } from "../records/product";
import { DEFAULT_FILTERS, hasFacet, isSet, type CatalogFilters, type SortField } from "../search/catalog-filters";
import { filterAndSort, type CategoryIndex } from "../search/engine";

export interface DisplayedListInput {
  products: readonly ProductRecord[];
  /** The engine's answer for the screen's criteria. */
  filtered: readonly ProductRecord[];
  showFavorites: boolean;
  favoriteIds: ReadonlySet<number>;
  globalSearch: string;
  sortField: SortField;
  categoryIndex: CategoryIndex;
}

/** Favourites only look at the top-bar search: panel text and facets belong to the whole catalogue. */
export function favoriteProducts(products: readonly ProductRecord[], favoriteIds: ReadonlySet<number>): ProductRecord[] {
  if (favoriteIds.size === 0) return [];
  return products.filter((product) => favoriteIds.has(product.id as number));
}

export function displayedList(input: DisplayedListInput): readonly ProductRecord[] {
  if (!input.showFavorites) return input.filtered;
  const favorites = favoriteProducts(input.products, input.favoriteIds);
  if (!isSet(input.globalSearch)) return favorites;
  return filterAndSort(
    favorites,
    { ...DEFAULT_FILTERS, sortField: input.sortField, globalSearch: input.globalSearch },
    input.categoryIndex,
  );
}

export interface ResultCountInput {
  showFavorites: boolean;
  displayedCount: number;
  filteredCount: number;
  globalSearch: string;
  /** The panel text as typed and as debounced: either one counts. */
  panelText: string;
  debouncedPanelText: string;
  filters: CatalogFilters;
  totalProducts: number;
  productCount: number;
}

export function resultCount(input: ResultCountInput): number {
  if (input.showFavorites) return input.displayedCount;
  const narrowed =
    isSet(input.globalSearch) || isSet(input.panelText) || isSet(input.debouncedPanelText) || hasFacet(input.filters);
  if (narrowed) return input.filteredCount;
  return input.totalProducts > 0 ? input.totalProducts : input.productCount;
}
