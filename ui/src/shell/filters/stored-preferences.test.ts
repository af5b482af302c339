import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { addRecentSearch, clearRecentSearches, readRecentSearches, recentSearchesKey } from "./recent-searches";
import { readSortField, SORT_FIELD_KEY, writeSortField } from "./sort-preference";
import { readFilters } from "../../search/catalog-filters";
import { useRecentSearches } from "./use-recent-searches";

beforeEach(() => localStorage.clear());

describe("stored sort order", () => {
  it.each([
    [null, "access"],
    ["title", "title"],
    ["code", "code"],
    ["access", "access"],
    ["Title", "access"],
    ["price", "access"],
  ])("stored %j reads as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem(SORT_FIELD_KEY, stored);
    expect(readSortField()).toBe(expected);
  });

  it("writes the chosen order under its key", () => {
    writeSortField("code");
    expect(localStorage.getItem(SORT_FIELD_KEY)).toBe("code");
    expect(readSortField()).toBe("code");
  });

  it("reads filters field by field, the sort order always from the caller", () => {
    const read = readFilters({ search: 12, searchMode: "cross", category: 42, catalogo: "Nakata", ano: null, sortField: "title" }, "code");
    expect(read).toEqual({
      search: "", searchMode: "cross", category: "42", catalogo: "Nakata", montadora: "", modelo: "", ano: "", sortField: "code",
    });
    expect(readFilters("nonsense", "access").searchMode).toBe("sku");
  });
});

describe("recent searches", () => {
  const key = recentSearchesKey("rodaforte");

  it("uses the per-company key", () => {
    expect(key).toBe("zelvo-desktop:recent-searches:rodaforte");
  });

  it.each([
    ["not JSON", "{oops", []],
    ["an object", '{"a":1}', []],
    ["a string", '"filtro"', []],
    ["mixed entries", '["filtro", 3, "  ", null, "gol"]', ["filtro", "gol"]],
    ["too many", '["1","2","3","4","5","6","7"]', ["1", "2", "3", "4", "5"]],
  ])("reads %s as %j", (_name, stored, expected) => {
    localStorage.setItem(key, stored);
    expect(readRecentSearches("rodaforte")).toEqual(expected);
  });

  it.each([
    { name: "puts a new text first, trimmed", before: ["gol"], text: "  filtro ", after: ["filtro", "gol"] },
    { name: "moves a repeated text to the front", before: ["a", "b", "c"], text: "c", after: ["c", "a", "b"] },
    { name: "compares exactly, case included", before: ["Filtro"], text: "filtro", after: ["filtro", "Filtro"] },
    { name: "keeps the newest five", before: ["1", "2", "3", "4", "5"], text: "6", after: ["6", "1", "2", "3", "4"] },
    { name: "ignores a blank text", before: ["a"], text: "   ", after: ["a"] },
  ])("add $name", ({ before, text, after }) => {
    localStorage.setItem(key, JSON.stringify(before));
    expect(addRecentSearch("rodaforte", text)).toEqual(after);
    expect(JSON.parse(localStorage.getItem(key) ?? "null")).toEqual(after);
  });

  it("keeps each company's list apart and clears only its own", () => {
    addRecentSearch("rodaforte", "filtro");
    addRecentSearch("outra", "gol");
    clearRecentSearches("rodaforte");
    expect(localStorage.getItem(key)).toBeNull();
    expect(readRecentSearches("outra")).toEqual(["gol"]);
  });
});

describe("recent searches hook", () => {
  it("adds, clears and follows the company", () => {
    localStorage.setItem(recentSearchesKey("outra"), JSON.stringify(["gol"]));
    const { result, rerender } = renderHook(({ slug }) => useRecentSearches(slug), { initialProps: { slug: "rodaforte" } });
    expect(result.current.entries).toEqual([]);
    act(() => result.current.add(" filtro "));
    act(() => result.current.add("polo"));
    expect(result.current.entries).toEqual(["polo", "filtro"]);
    rerender({ slug: "outra" });
    expect(result.current.entries).toEqual(["gol"]);
    act(() => result.current.clear());
    expect(result.current.entries).toEqual([]);
    expect(readRecentSearches("rodaforte")).toEqual(["polo", "filtro"]);
  });
});
