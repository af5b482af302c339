// What the product page's top bar and filter panel hand to the home screen when they
// lead back to it.
import { DEFAULT_FILTERS, type CatalogFilters, type SearchMode } from "../search/catalog-filters";
import type { VehicleFilters } from "../data/plate-lookup";

export interface HomeEntry {
  search?: string;
  filters?: CatalogFilters;
  showFavorites?: boolean;
}

const FIELDS = Object.keys(DEFAULT_FILTERS) as (keyof CatalogFilters)[];

/** A search submitted in the top bar: the text, and the search mode when it is not "sku". */
export function searchSubmitEntry(text: string, searchMode: SearchMode): HomeEntry {
  const entry: HomeEntry = {};
  const search = text.trim();
  if (search !== "") entry.search = search;
  if (searchMode !== "sku") entry.filters = { ...DEFAULT_FILTERS, searchMode };
  return entry;
}

/** An edit in the filter panel: the filters when any field differs from its default, the typed text when any; null for neither. */
export function filterEditEntry(filters: CatalogFilters, topText: string): HomeEntry | null {
  const entry: HomeEntry = {};
  if (FIELDS.some((field) => filters[field] !== DEFAULT_FILTERS[field])) entry.filters = { ...filters };
  const search = topText.trim();
  if (search !== "") entry.search = search;
  return entry.filters || entry.search ? entry : null;
}

/** The vehicle's filters over the current ones, as an edit with an empty top-bar text. */
export function vehicleEntry(filters: CatalogFilters, vehicle: VehicleFilters): HomeEntry | null {
  return filterEditEntry({ ...filters, montadora: vehicle.montadora, modelo: vehicle.modelo, ano: vehicle.ano }, "");
}

export const FAVORITES_ENTRY: HomeEntry = { search: "", filters: { ...DEFAULT_FILTERS }, showFavorites: true };
