import { beforeEach, describe, expect, it } from "vitest";
import { toggledCompareIds } from "./compare-provider";
import { favoritesKey, readFavoriteIds, writeFavoriteIds } from "./favorites";

beforeEach(() => localStorage.clear());

describe("stored favourites", () => {
  it.each([
    ["whole numbers above 0 only", JSON.stringify([3, "7", -1, 2.5, 9, 0, null]), [3, 9]],
    ["unparsable", "[1,", []],
    ["not an array", JSON.stringify({ 1: true }), []],
    ["missing", null, []],
  ])("%s", (_name, raw, expected) => {
    if (raw !== null) localStorage.setItem(favoritesKey("acme"), raw);
    expect([...readFavoriteIds("acme")]).toEqual(expected);
  });

  it("keeps each company apart, in the order of addition, and nothing without a slug", () => {
    writeFavoriteIds("a", new Set([5, 2]));
    writeFavoriteIds("b", new Set([7]));
    expect(localStorage.getItem("zelvo-desktop-favorites-a")).toBe("[5,2]");
    expect([...readFavoriteIds("b")]).toEqual([7]);
    expect(readFavoriteIds("").size).toBe(0);
  });
});

describe("comparison list", () => {
  it.each([
    ["appends", [1, 2], 3, [1, 2, 3]],
    ["removes a present id", [1, 2, 3], 2, [1, 3]],
    ["a full list takes nothing more", [1, 2, 3, 4], 5, [1, 2, 3, 4]],
    ["a full list still lets one go", [1, 2, 3, 4], 4, [1, 2, 3]],
  ])("%s", (_name, ids, id, expected) => {
    expect(toggledCompareIds(ids, id)).toEqual(expected);
  });
});
