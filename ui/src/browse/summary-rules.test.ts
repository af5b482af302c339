import { describe, expect, it } from "vitest";
import { keptSelection, movedSelection, tooltipPlacement } from "./summary-rules";

const ids = [10, 20, 30];

describe("summary selection", () => {
  it.each([
    [null, "down", 10],
    [null, "up", 30],
    [10, "down", 20],
    [30, "down", 30],
    [20, "up", 10],
    [10, "up", 10],
    [99, "down", 10],
  ] as const)("from %s, %s selects %s", (from, direction, expected) => {
    expect(movedSelection(ids, from, direction)).toBe(expected);
  });

  it("an empty list changes nothing", () => {
    expect(movedSelection([], 5, "down")).toBe(5);
  });

  it.each([
    [20, 20],
    [99, 10],
    [null, 10],
  ])("keeps %s as %s", (selected, expected) => {
    expect(keptSelection(ids, selected)).toBe(expected);
  });

  it("selects nothing in an empty list", () => {
    expect(keptSelection([], 4)).toBeNull();
  });
});

describe("tooltip placement", () => {
  const viewport = { width: 1000, height: 800 };
  const tip = { width: 200, height: 60 };
  it.each([
    ["room above", { top: 300, bottom: 340, left: 100, width: 300 }, { top: 234, left: 150, side: "above" }],
    ["no room above but more than below", { top: 70, bottom: 790, left: 100, width: 300 }, { top: 4, left: 150, side: "above" }],
    ["below when above is short and smaller", { top: 40, bottom: 80, left: 100, width: 300 }, { top: 86, left: 150, side: "below" }],
    ["kept 8 px inside the left edge", { top: 300, bottom: 340, left: 0, width: 40 }, { top: 234, left: 8, side: "above" }],
    ["kept 8 px inside the right edge", { top: 300, bottom: 340, left: 960, width: 40 }, { top: 234, left: 792, side: "above" }],
  ] as const)("%s", (_name, row, expected) => {
    expect(tooltipPlacement(row, tip, viewport)).toEqual(expected);
  });
});
