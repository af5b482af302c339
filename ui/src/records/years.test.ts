import { describe, expect, it } from "vitest";
import { readYearsText } from "./years";

describe("years text", () => {
  it.each([
    ["2010", [2010], false, 2010, 2010],
    ["2015/2010", [2015, 2010], false, 2010, 2015],
    ["2010/...", [2010], true, 2010, 2026],
    ["2010/ ", [2010], true, 2010, 2026],
    ["2010 /\u00A0", [2010], true, 2010, 2026],
    ["20\u200B10/2012", [2010, 2012], false, 2010, 2012],
    ["12345 2011", [1234, 2011], false, 1234, 2011],
    ["20102015", [2010, 2015], false, 2010, 2015],
    ["sem ano", [], false, null, null],
    ["...", [], true, null, null],
  ])("%j reads as years %j", (text, years, openEnded, from, to) => {
    const reading = readYearsText(text, 2026);
    expect(reading.years).toEqual(years);
    expect(reading.openEnded).toBe(openEnded);
    expect(reading.from).toBe(from);
    expect(reading.to).toBe(to);
  });

  it("cleans zero-width characters and no-break spaces before reading", () => {
    expect(readYearsText("\uFEFF2010\u00A0\u00A0a\u200D 2012 ", 2026).clean).toBe("2010 a 2012");
  });
});
