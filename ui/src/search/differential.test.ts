// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildCategoryIndex, facetOptions, filterAndSort } from "./engine";
import { generateCatalog, generateQueries } from "../../tests/support/generate-catalog";
import { refFacetOptions, refFilterAndSort } from "../../tests/support/reference-engine";

const catalog = generateCatalog(160);
const queries = generateQueries(catalog, 2500);
const categoryIndex = buildCategoryIndex(catalog.categories);
const ids = (list: { id: number }[]) => list.map((product) => product.id);

describe("engine against the plain reference", () => {
  it("keeps and orders the same products for every generated query", { timeout: 120_000 }, () => {
    let nonEmpty = 0;
    for (const criteria of queries) {
      const expected = ids(refFilterAndSort(catalog.products, criteria, catalog.categories));
      const actual = ids(filterAndSort(catalog.products, criteria, categoryIndex));
      expect(actual, JSON.stringify(criteria)).toEqual(expected);
      if (expected.length > 0 && expected.length < catalog.products.length) nonEmpty++;
    }
    // The queries must exercise something: most keep some products but not all.
    expect(nonEmpty).toBeGreaterThan(queries.length / 4);
  });

  it("stays the same while a panel text is typed and erased letter by letter", { timeout: 120_000 }, () => {
    const texts = ["rf-1234", "x10", "12", "filtro de ar", "bosch", "eq1"];
    for (const mode of ["sku", "oem", "cross"] as const) {
      for (const text of texts) {
        const typed = Array.from({ length: text.length }, (_, i) => text.slice(0, i + 1));
        for (const search of [...typed, ...typed.reverse()]) {
          const criteria = { ...queries[0], globalSearch: "", category: "", catalogo: "", montadora: "", modelo: "", ano: "", search, searchMode: mode };
          expect(ids(filterAndSort(catalog.products, criteria, categoryIndex)), `${mode} ${search}`).toEqual(
            ids(refFilterAndSort(catalog.products, criteria, catalog.categories)),
          );
        }
      }
    }
  });

  it("offers the same facet options for every generated query", { timeout: 120_000 }, () => {
    for (const criteria of queries.slice(0, 800)) {
      const expected = refFacetOptions(catalog.products, criteria, criteria.globalSearch, catalog.categories, 2026);
      const actual = facetOptions(catalog.products, criteria, criteria.globalSearch, catalog.categories, 2026);
      expect(actual, JSON.stringify(criteria)).toEqual(expected);
    }
  });
});

describe("engine against the plain reference over a long list", () => {
  // Long lists are searched through one joined text; this one is long enough for that.
  const long = generateCatalog(6000, 3);
  const longIndex = buildCategoryIndex(long.categories);
  const textQueries = generateQueries(long, 400, 5).filter((criteria) => criteria.globalSearch.trim() || criteria.search.trim());

  it("keeps and orders the same products for text searches", { timeout: 300_000 }, () => {
    for (const criteria of textQueries.slice(0, 150)) {
      expect(ids(filterAndSort(long.products, criteria, longIndex)), JSON.stringify(criteria)).toEqual(
        ids(refFilterAndSort(long.products, criteria, long.categories)),
      );
    }
  });

  it("ranks broad searches that keep most of the list the same", { timeout: 300_000 }, () => {
    // Terms most products hold are matched and scored along the joined texts.
    const base = { ...textQueries[0], category: "", catalogo: "", montadora: "", modelo: "", ano: "" };
    for (const term of ["a", "o", "r", "1", "rf", "ar", "-", "fil"]) {
      for (const sortField of ["access", "code"] as const) {
        for (const criteria of [
          { ...base, sortField, globalSearch: term, search: "" },
          { ...base, sortField, globalSearch: "", search: term, searchMode: "sku" as const },
          { ...base, sortField, globalSearch: "a", search: term, searchMode: "sku" as const },
        ]) {
          const expected = ids(refFilterAndSort(long.products, criteria, long.categories));
          expect(ids(filterAndSort(long.products, criteria, longIndex)), JSON.stringify(criteria)).toEqual(expected);
        }
      }
    }
  });

  it("stays the same while a panel text is typed on and erased", { timeout: 300_000 }, () => {
    for (const text of ["rf-10", "ab1", "filtro de", "x1"]) {
      const typed = Array.from({ length: text.length }, (_, i) => text.slice(0, i + 1));
      for (const search of [...typed, ...typed.reverse()]) {
        const criteria = { ...textQueries[0], globalSearch: "", search, searchMode: "sku" as const, category: "", catalogo: "", montadora: "", modelo: "", ano: "" };
        expect(ids(filterAndSort(long.products, criteria, longIndex)), search).toEqual(
          ids(refFilterAndSort(long.products, criteria, long.categories)),
        );
      }
    }
  });
});
