import { beforeEach, describe, expect, it } from "vitest";
import {
  applyStoredFontScale,
  applyTheme,
  FONT_SCALE_INDEX_KEY,
  FONT_SCALE_OLD_DEFAULT_KEY,
  FONT_SCALE_RESET_KEY,
  readFontScaleIndex,
  readStoredTheme,
  THEME_KEY,
} from "./appearance";

beforeEach(() => localStorage.clear());

function seed(entries: Record<string, string>) {
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
}

function snapshot() {
  return Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)]));
}

describe("text-size index", () => {
  it.each([
    ["nothing stored: step 1, nothing written", {}, 1, {}],
    ["empty: step 1, nothing written", { [FONT_SCALE_INDEX_KEY]: "" }, 1, { [FONT_SCALE_INDEX_KEY]: "" }],
    ["no leading digits: step 1, nothing written", { [FONT_SCALE_INDEX_KEY]: "grande" }, 1, { [FONT_SCALE_INDEX_KEY]: "grande" }],
    ["9 is held at 5", { [FONT_SCALE_INDEX_KEY]: "9" }, 5, { [FONT_SCALE_INDEX_KEY]: "9", [FONT_SCALE_RESET_KEY]: "1" }],
    ["-3 is held at 0", { [FONT_SCALE_INDEX_KEY]: "-3" }, 0, { [FONT_SCALE_INDEX_KEY]: "-3", [FONT_SCALE_RESET_KEY]: "1" }],
    ["leading digits count", { [FONT_SCALE_INDEX_KEY]: "3px" }, 3, { [FONT_SCALE_INDEX_KEY]: "3px", [FONT_SCALE_RESET_KEY]: "1" }],
    [
      "the old default of step 2 is reset once",
      { [FONT_SCALE_INDEX_KEY]: "2", [FONT_SCALE_OLD_DEFAULT_KEY]: "x" },
      1,
      { [FONT_SCALE_INDEX_KEY]: "1", [FONT_SCALE_OLD_DEFAULT_KEY]: "x", [FONT_SCALE_RESET_KEY]: "1" },
    ],
    [
      "step 2 chosen after the reset stays",
      { [FONT_SCALE_INDEX_KEY]: "2", [FONT_SCALE_OLD_DEFAULT_KEY]: "x", [FONT_SCALE_RESET_KEY]: "1" },
      2,
      { [FONT_SCALE_INDEX_KEY]: "2", [FONT_SCALE_OLD_DEFAULT_KEY]: "x", [FONT_SCALE_RESET_KEY]: "1" },
    ],
    [
      "step 2 without the old default key stays",
      { [FONT_SCALE_INDEX_KEY]: "2" },
      2,
      { [FONT_SCALE_INDEX_KEY]: "2", [FONT_SCALE_RESET_KEY]: "1" },
    ],
  ])("%s", (_name, entries, index, after) => {
    seed(entries);
    expect(readFontScaleIndex()).toBe(index);
    expect(snapshot()).toEqual(after);
  });

  it("puts the stored step on the root before rendering", () => {
    const root = document.createElement("html");
    seed({ [FONT_SCALE_INDEX_KEY]: "4" });
    expect(applyStoredFontScale(root)).toBe(4);
    expect(root.style.getPropertyValue("--app-font-scale")).toBe("1.375");
  });
});

describe("theme", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["DARK", "light"],
    ["", "light"],
  ])("stored %j reads as %s", (stored, expected) => {
    localStorage.setItem(THEME_KEY, stored);
    expect(readStoredTheme()).toBe(expected);
  });

  it("puts the dark class on the root exactly for the dark theme", () => {
    const root = document.createElement("html");
    applyTheme("dark", root);
    expect(root.classList.contains("dark")).toBe(true);
    applyTheme("light", root);
    expect(root.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem(THEME_KEY)).toBe("light");
  });
});
