import { afterEach, describe, expect, it } from "vitest";
import { readStored, removeStored, writeStored } from "./local-storage";

const refusing = {
  getItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
  setItem: () => {
    throw new DOMException("full", "QuotaExceededError");
  },
  removeItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
} as unknown as Storage;

afterEach(() => localStorage.clear());

describe("local storage helper", () => {
  it("reads, writes and removes through the page's storage", () => {
    expect(readStored("k")).toBeNull();
    expect(writeStored("k", "v")).toBe(true);
    expect(localStorage.getItem("k")).toBe("v");
    expect(readStored("k")).toBe("v");
    expect(removeStored("k")).toBe(true);
    expect(readStored("k")).toBeNull();
  });

  it.each([
    ["a storage that refuses", refusing],
    ["no storage at all", null],
  ])("never throws with %s", (_name, storage) => {
    expect(readStored("k", storage)).toBeNull();
    expect(writeStored("k", "v", storage)).toBe(false);
    expect(removeStored("k", storage)).toBe(false);
  });
});
