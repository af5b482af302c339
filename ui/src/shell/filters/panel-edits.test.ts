import { describe, expect, it } from "vitest";
import type { CategoryNode } from "../../records/categories";
import { DEFAULT_FILTERS, type CatalogFilters } from "../../search/catalog-filters";
import { ancestorIds } from "./category-tree";
import { applyPanelEdit, type PanelEdit } from "./panel-edits";

const selected: CatalogFilters = {
  ...DEFAULT_FILTERS,
  search: "123",
  montadora: "FIAT",
  modelo: "UNO",
  ano: "2015",
  catalogo: "Nakata",
  category: "12",
};

describe("panel edits", () => {
  it.each<[string, PanelEdit, Partial<CatalogFilters>]>([
    ["a mode keeps the typed text", { kind: "mode", mode: "oem" }, { searchMode: "oem" }],
    ["the text field", { kind: "search", text: "abc" }, { search: "abc" }],
    ["a manufacturer clears model and year", { kind: "manufacturer", value: "VW" }, { montadora: "VW", modelo: "", ano: "" }],
    ["a model clears the year", { kind: "model", value: "PALIO" }, { modelo: "PALIO", ano: "" }],
    ["a year", { kind: "year", value: "2016" }, { ano: "2016" }],
    ["another brand selects it", { kind: "brand", value: "Cofap" }, { catalogo: "Cofap" }],
    ["the selected brand clears it", { kind: "brand", value: "Nakata" }, { catalogo: "" }],
    ["another category selects it", { kind: "category", id: "13" }, { category: "13" }],
    ["the selected category clears it", { kind: "category", id: "12" }, { category: "" }],
  ])("%s", (_name, edit, changes) => {
    expect(applyPanelEdit(selected, edit)).toEqual({ ...selected, ...changes });
  });
});

describe("category ancestors", () => {
  const tree: CategoryNode[] = [
    { id_categoria: 1, children: [{ id_categoria: "2", children: [{ id_categoria: 3 }] }] },
    { id_categoria: 4 },
  ];
  it.each([
    ["3", ["1", "2"]],
    [" 2 ", ["1"]],
    ["4", []],
    ["99", []],
    ["", []],
  ])("of %j are %j", (id, expected) => {
    expect(ancestorIds(tree, id)).toEqual(expected);
  });
});
