import { describe, expect, it } from "vitest";
import { commaList, readInteger, readText, sameName } from "./read";

describe("member readings", () => {
  it.each([
    ["  Pastilha  ", "Pastilha"],
    [42, "42"],
    [1.5, "1.5"],
    [null, ""],
    [undefined, ""],
    [true, ""],
    [{ a: 1 }, ""],
    [Number.NaN, ""],
  ])("readText(%j) is %j", (value, expected) => {
    expect(readText(value)).toBe(expected);
  });

  it.each([
    ["12, 7 ,,3", ["12", "7", "3"]],
    [" , ,", []],
    ["single", ["single"]],
    [15, ["15"]],
    [null, []],
    [["a", "b"], []],
  ])("commaList(%j)", (value, expected) => {
    expect(commaList(value)).toEqual(expected);
  });

  it.each([
    [12, 12],
    [" 12 ", 12],
    ["12.5", null],
    ["abc", null],
    ["", null],
    [null, null],
  ])("readInteger(%j) is %j", (value, expected) => {
    expect(readInteger(value)).toBe(expected);
  });

  it("compares names without regard to case, never matching blanks", () => {
    expect(sameName(" VOLKSWAGEN ", "volkswagen")).toBe(true);
    expect(sameName("ÇAMBIO", "çambio")).toBe(true);
    expect(sameName("", "")).toBe(false);
    expect(sameName("Fiat", "Ford")).toBe(false);
  });
});
