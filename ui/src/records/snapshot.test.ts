import { describe, expect, it } from "vitest";
import { latin1Json, latin1JsonPieces, snapshotParseSteps } from "./snapshot";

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

describe("a stored snapshot parsed in steps", () => {
  // Products whose own lists hold objects beginning like a product: false cuts to get past.
  const product = (i: number) => ({
    id: i,
    nome: `Peça ${i} "aspas" },{"id":${i}} ç`,
    produtos_imagens: [{ id: i * 10, url: `https://x/${i}.jpg` }, { id: i * 10 + 1 }],
    // Begins like a product (its first two members): a cut here must be found out and passed.
    pecas: [{ id: i * 10, nome: "frente" }, { id: i * 10 + 1, nome: "verso" }],
    produtos_aplicacoes: [{ id: 1, montadora: "Fiat" }],
  });
  const products = (count: number) => Array.from({ length: count }, (_, i) => product(i));
  const run = (text: string) => {
    const steps = snapshotParseSteps(text);
    let pauses = 0;
    for (;;) {
      const next = steps.next();
      if (next.done) return { value: next.value, pauses };
      pauses++;
    }
  };
  const written = (value: Record<string, unknown>) => [...latin1JsonPieces(value, "products", 500)].join("");
  const head = { company: { id: 7, nome: "Acme" }, categories: [{ id_categoria: 1, filhos: [{ id_categoria: 2 }] }], totalProducts: 9 };

  it("parses a long catalogue with its products last a slice at a time, exactly as a whole parse", () => {
    const text = written({ ...head, products: products(40000) });
    expect(text.length).toBeGreaterThan(6 << 20);
    const { value, pauses } = run(text);
    expect(pauses).toBeGreaterThanOrEqual(3);
    expect(value).toEqual(JSON.parse(text));
  });

  it.each([
    ["products not last (an older stored form)", JSON.stringify({ company: { id: 7 }, products: products(3), categories: [], totalProducts: 3 })],
    ["no products", JSON.stringify({ ...head, products: [] })],
    ["no products member", JSON.stringify(head)],
    ["a products member inside the company first", JSON.stringify({ company: { id: 7, x: { a: 1, products: [{ id: 1 }] } }, products: products(2) })],
    ["products beginning with different members", JSON.stringify({ ...head, products: [{ nome: "a", id: 1 }, { id: 2 }, { nome: "c" }] })],
    ["a product array that is not one of objects", JSON.stringify({ ...head, products: [1, "x", null] })],
    ["an empty object", "{}"],
  ])("parses %s as a whole parse does", (_name, text) => {
    expect(run(text).value).toEqual(JSON.parse(text));
  });

  it.each([
    ["cut short", written({ ...head, products: products(3) }).slice(0, -40)],
    ["broken in the last product", written({ ...head, products: products(3) }).replace(/"url":"https:\/\/x\/2\.jpg"/, '"url":')],
    ["not JSON", "products"],
  ])("fails as a whole parse does on a text %s", (_name, text) => {
    expect(() => JSON.parse(text)).toThrow();
    expect(() => run(text)).toThrow();
  });
});
