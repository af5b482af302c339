// What each control of the filter panel does to the filters.
import type { CatalogFilters, SearchMode } from "../../search/catalog-filters";

export type PanelEdit =
  | { kind: "mode"; mode: SearchMode }
  | { kind: "search"; text: string }
  | { kind: "manufacturer"; value: string }
  | { kind: "model"; value: string }
  | { kind: "year"; value: string }
  | { kind: "brand"; value: string }
  | { kind: "category"; id: string };

export function applyPanelEdit(filters: CatalogFilters, edit: PanelEdit): CatalogFilters {
  switch (edit.kind) {
    case "mode":
      // The typed text stays: only where it is looked up changes.
      return { ...filters, searchMode: edit.mode };
    case "search":
      return { ...filters, search: edit.text };
    case "manufacturer":
      return { ...filters, montadora: edit.value, modelo: "", ano: "" };
    case "model":
      return { ...filters, modelo: edit.value, ano: "" };
    case "year":
      return { ...filters, ano: edit.value };
    case "brand":
      return { ...filters, catalogo: filters.catalogo === edit.value ? "" : edit.value };
    case "category":
      return { ...filters, category: filters.category.trim() === edit.id ? "" : edit.id };
  }
}
