import { describe, expect, it } from "vitest";
import type { ProductRecord } from "../records/product";
import { DEFAULT_FILTERS, type CatalogFilters } from "../search/catalog-filters";
import { buildCategoryIndex } from "../search/engine";
import { displayedList, resultCount } from "./displayed-list";

const products: ProductRecord[] = [
  { id: 1, codigo: "Z9", titulo: "Pastilha de freio", catalogo: "Cofap" },
  { id: 2, codigo: "A1", titulo: "Amortecedor dianteiro", catalogo: "Nakata" },
  { id: 3, codigo: "M5", titulo: "Pastilha traseira", catalogo: "Nakata" },
  { id: 4, codigo: "B2", titulo: "Bomba de freio", catalogo: "Cofap" },
];
const categoryIndex = buildCategoryIndex([]);
const ids = (list: readonly ProductRecord[]) => list.map((product) => product.id);

describe("displayed list", () => {
  const base = { products, filtered: products.slice(1, 2), favoriteIds: new Set([4, 1, 3, 77]), categoryIndex };

  it.each([
    ["outside favourites mode, the engine's list", { showFavorites: false, globalSearch: "", sortField: "title" }, [2]],
    ["favourites without a search stay in catalogue order whatever the sort", { showFavorites: true, globalSearch: "", sortField: "title" }, [1, 3, 4]],
    ["favourites with a search are searched and ranked, ties in the sort order", { showFavorites: true, globalSearch: "pastilha", sortField: "code" }, [3, 1]],
    ["a blank search counts as none", { showFavorites: true, globalSearch: "  ", sortField: "code" }, [1, 3, 4]],
  ] as const)("%s", (_name, input, expected) => {
    expect(ids(displayedList({ ...base, ...input }))).toEqual(expected);
  });

  it("favourites ignore the panel search and facets (only the top-bar search applies)", () => {
    // The engine's own answer (filtered) would be empty; favourites mode does not use it.
    expect(ids(displayedList({ ...base, filtered: [], showFavorites: true, globalSearch: "", sortField: "access" }))).toEqual([1, 3, 4]);
  });
});

describe("result count", () => {
  const filters = (extra: Partial<CatalogFilters> = {}): CatalogFilters => ({ ...DEFAULT_FILTERS, ...extra });
  const base = {
    showFavorites: false, displayedCount: 3, filteredCount: 40, globalSearch: "", panelText: "", debouncedPanelText: "",
    filters: filters(), totalProducts: 500, productCount: 120,
  };
  it.each([
    ["nothing set: the company's total", {}, 500],
    ["no total: the number of products", { totalProducts: 0 }, 120],
    ["a top-bar search", { globalSearch: "gol" }, 40],
    ["panel text typed, not yet debounced", { panelText: "ab" }, 40],
    ["panel text debounced, field since cleared", { debouncedPanelText: "ab" }, 40],
    ["blank panel text", { panelText: "   " }, 500],
    ["a category", { filters: filters({ category: "12" }) }, 40],
    ["a brand", { filters: filters({ catalogo: "Cofap" }) }, 40],
    ["a manufacturer", { filters: filters({ montadora: "FIAT" }) }, 40],
    ["a model", { filters: filters({ modelo: "UNO" }) }, 40],
    ["a year", { filters: filters({ ano: "2014" }) }, 40],
    ["the sort order alone", { filters: filters({ sortField: "title" }) }, 500],
    ["favourites mode: the displayed list", { showFavorites: true, globalSearch: "gol" }, 3],
  ])("%s", (_name, input, expected) => {
    expect(resultCount({ ...base, ...input })).toBe(expected);
  });
});
