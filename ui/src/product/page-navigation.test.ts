import { describe, expect, it } from "vitest";
import { DEFAULT_FILTERS } from "../search/catalog-filters";
import { filterEditEntry, searchSubmitEntry, vehicleEntry } from "./page-navigation";

describe("the product page's ways home", () => {
  it.each([
    ["text trimmed, sku mode", " filtro ", "sku", { search: "filtro" }],
    ["empty text", "  ", "sku", {}],
    ["another mode carries default filters with it", "x", "oem", { search: "x", filters: { ...DEFAULT_FILTERS, searchMode: "oem" } }],
  ] as const)("search submit: %s", (_name, text, mode, expected) => {
    expect(searchSubmitEntry(text, mode)).toEqual(expected);
  });

  it.each([
    ["defaults and no text: no state", {}, "", null],
    ["defaults with text", {}, " gol ", { search: "gol" }],
    ["a maker", { montadora: "VW" }, "", { filters: { ...DEFAULT_FILTERS, montadora: "VW" } }],
    ["only the sort order", { sortField: "code" }, "", { filters: { ...DEFAULT_FILTERS, sortField: "code" } }],
  ] as const)("filter edit: %s", (_name, change, text, expected) => {
    expect(filterEditEntry({ ...DEFAULT_FILTERS, ...change }, text)).toEqual(expected);
  });

  it("a vehicle sets maker, model and year over the current filters", () => {
    expect(vehicleEntry({ ...DEFAULT_FILTERS, catalogo: "X" }, { montadora: "FIAT", modelo: "UNO", ano: "2010" })).toEqual({
      filters: { ...DEFAULT_FILTERS, catalogo: "X", montadora: "FIAT", modelo: "UNO", ano: "2010" },
    });
  });
});
