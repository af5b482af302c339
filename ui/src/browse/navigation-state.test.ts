import { beforeEach, describe, expect, it } from "vitest";
import {
  entryState,
  type SessionSnapshot,
  readNavigationState,
  readSessionSnapshot,
  readViewMode,
  SESSION_SNAPSHOT_KEY,
  VIEW_MODE_KEY,
  writeSessionSnapshot,
} from "./navigation-state";
import { DEFAULT_FILTERS } from "../search/catalog-filters";

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("navigation state", () => {
  it.each([
    ["not an object", "restore", {}],
    ["an array", [1, 2], {}],
    ["every field with its type", { search: "gol", filters: { ano: "2010" }, showFavorites: true, clearPlate: true, viewMode: "list", selectedProductId: 7, restore: true },
      { search: "gol", filters: { ano: "2010" }, showFavorites: true, clearPlate: true, viewMode: "list", selectedProductId: 7, restore: true }],
    ["wrong types dropped field by field", { search: 5, filters: "x", showFavorites: "yes", clearPlate: 1, viewMode: "tiles", selectedProductId: "3", restore: "true" }, {}],
    ["filters as an array", { filters: [1] }, {}],
    ["an empty search is kept", { search: "" }, { search: "" }],
    ["a selection that is not finite", { selectedProductId: Number.NaN, showFavorites: false }, { showFavorites: false }],
    ["clearPlate and restore only when exactly true", { clearPlate: false, restore: false, viewMode: "resumida" }, { viewMode: "resumida" }],
  ])("%s", (_name, state, expected) => {
    expect(readNavigationState(state)).toEqual(expected);
  });

  it.each([
    ["grid", "grid"],
    ["resumida", "resumida"],
    ["tiles", "grid"],
    [null, "grid"],
  ])("the stored view mode %s reads as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem(VIEW_MODE_KEY, stored);
    expect(readViewMode()).toBe(expected);
  });
});

describe("session snapshot", () => {
  it("reads back what was written", () => {
    const filters = { ...DEFAULT_FILTERS, catalogo: "Nakata" };
    writeSessionSnapshot({ filters, search: "pastilha", viewMode: "resumida", showFavorites: true, selectedProductId: 4 });
    expect(readSessionSnapshot()).toEqual({ filters, search: "pastilha", viewMode: "resumida", showFavorites: true, selectedProductId: 4 });
  });

  it.each([
    ["unparsable", "{", null],
    ["without filters", JSON.stringify({ search: "x" }), null],
    ["filters not an object", JSON.stringify({ filters: "x" }), null],
    ["other fields of the wrong type take defaults", JSON.stringify({ filters: {}, search: 1, viewMode: "x", showFavorites: "y", selectedProductId: "2" }),
      { filters: {}, search: "", viewMode: "list", showFavorites: false, selectedProductId: null }],
  ])("%s", (_name, raw, expected) => {
    sessionStorage.setItem(SESSION_SNAPSHOT_KEY, raw);
    expect(readSessionSnapshot(sessionStorage, "list")).toEqual(expected);
  });

  it("a refusing storage loses only the snapshot", () => {
    const refusing = { setItem: () => { throw new Error("quota"); }, getItem: () => null } as unknown as Storage;
    expect(() => writeSessionSnapshot({ filters: DEFAULT_FILTERS, search: "", viewMode: "grid", showFavorites: false, selectedProductId: null }, refusing)).not.toThrow();
  });
});

describe("entry to the home screen", () => {
  const snapshot: SessionSnapshot = { filters: { modelo: "GOL" }, search: "disco", viewMode: "list", showFavorites: true, selectedProductId: 9 };
  const none = (): SessionSnapshot | null => null;
  const stored = (): SessionSnapshot | null => snapshot;

  it.each([
    ["restore with a snapshot", { restore: true, search: "ignored" }, stored,
      { search: "disco", filters: { modelo: "GOL" }, showFavorites: true, viewMode: "list", selectedProductId: 9, welcomeOpen: false }],
    ["restore without a valid snapshot", { restore: true }, none,
      { search: "", filters: {}, showFavorites: false, viewMode: "resumida", selectedProductId: null, welcomeOpen: false }],
    ["fields of the navigation", { search: "gol", viewMode: "grid", selectedProductId: 3 }, stored,
      { search: "gol", filters: {}, showFavorites: false, viewMode: "grid", selectedProductId: 3, welcomeOpen: true }],
    ["no state (start-up, back button)", null, stored,
      { search: "", filters: {}, showFavorites: false, viewMode: "resumida", selectedProductId: null, welcomeOpen: true }],
  ])("%s", (_name, state, read, expected) => {
    expect(entryState(state, "resumida", read)).toEqual(expected);
  });
});
