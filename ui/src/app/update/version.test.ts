import { describe, expect, it } from "vitest";
import { isNewerVersion } from "./version";

describe("isNewerVersion against the running 0.3.13", () => {
  it.each([
    ["0.3.14", true],
    ["v0.3.14", true],
    ["V0.3.14", true],
    [" 0.3.14 ", true],
    ["0.4", true],
    ["1", true],
    ["0.3.13.1", true],
    ["0.3.13", false],
    ["0.3.13.0", false],
    ["0.3.13-beta", false],
    ["0.3.9", false],
    ["0.3", false],
    ["", false],
    ["x.y", false],
    ["0.3.1x4", false],
  ])("%j newer: %s", (offered, newer) => {
    expect(isNewerVersion(offered, "0.3.13")).toBe(newer);
  });

  it("reads the running version the same way", () => {
    expect(isNewerVersion("0.3.14", "v0.3.13-rc1")).toBe(true);
    expect(isNewerVersion("0.3.13", "0.3.13.")).toBe(false);
  });
});
