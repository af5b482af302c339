import { describe, expect, it } from "vitest";
import { latin1Json, latin1JsonPieces } from "./snapshot";

const items = (count: number) => Array.from({ length: count }, (_, i) => ({ id: i, nome: `Peça ${i} … \u200b`, extra: i % 3 ? undefined : null }));

describe("a JSON text written in pieces", () => {
  it.each([
    ["no items", { company: { id: 1 }, products: [], totalProducts: 0 }],
    ["fewer items than one piece", { company: { id: 1 }, products: items(3), totalProducts: 3 }],
    ["exactly one piece", { products: items(4), categories: [] }],
    ["several pieces and a short last one", { company: { nome: "Açaí 🚗" }, products: items(11), categories: [{ id: 2, filhos: [] }] }],
    ["the array first and last", { products: items(9) }],
    ["members JSON leaves out", { skipped: undefined, products: items(5), alsoSkipped: () => 1, nothing: null }],
    ["an array member that is not the one sliced", { products: "not an array", other: items(6) }],
    ["an item JSON writes as null", { products: [undefined, 1, "x"] }],
  ])("%s: the pieces join into the whole text", (_name, value) => {
    const pieces = [...latin1JsonPieces(value as Record<string, unknown>, "products", 4)];
    expect(pieces.join("")).toBe(latin1Json(value));
    expect(pieces.join("")).not.toMatch(/[\u0100-\uffff]/);
  });

  it("maps each item before writing it, a slice only when its piece is taken", () => {
    const seen: number[] = [];
    const pieces = latin1JsonPieces({ products: items(10) }, "products", 4, (item: { id: number }) => {
      seen.push(item.id);
      return { id: item.id * 2 };
    });
    // "{", the member's name, "[" and the first slice.
    const taken = [1, 2, 3, 4].map(() => pieces.next().value as string);
    expect(seen).toEqual([0, 1, 2, 3]);
    expect(JSON.parse([...taken, ...pieces].join(""))).toEqual({ products: items(10).map((item) => ({ id: item.id * 2 })) });
    expect(seen).toHaveLength(10);
  });
});
