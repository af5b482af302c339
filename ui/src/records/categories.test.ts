import { describe, expect, it } from "vitest";
import { type CategoryNode, categorySubtreeIds, findCategory, productInCategory } from "./categories";
import { type ProductRecord } from "./product";

const product = (members: Partial<ProductRecord>): ProductRecord => ({ id: 1, ...members });

describe("category tree", () => {
  const tree: CategoryNode[] = [
    {
      id_categoria: 1,
      categoria: "Freios",
      children: [
        { id_categoria: "2", categoria: "Pastilhas" },
        { id_categoria: 3, categoria: "Discos", children: [{ id_categoria: 4, categoria: "Ventilados" }] },
      ],
    },
    { id_categoria: 10, categoria: "Suspensão", children: null },
  ];

  it("collects a subtree with ids compared as texts", () => {
    const freios = findCategory(tree, "1")!;
    expect([...categorySubtreeIds(freios)].sort()).toEqual(["1", "2", "3", "4"]);
    expect(findCategory(tree, " 4 ")?.categoria).toBe("Ventilados");
    expect(findCategory(tree, "99")).toBeNull();
  });

  it("places a product in every ancestor of its categories", () => {
    const subtree = categorySubtreeIds(findCategory(tree, "1")!);
    expect(productInCategory(product({ categoria_id: "10, 4" }), subtree)).toBe(true);
    expect(productInCategory(product({ categoria_id: "10" }), subtree)).toBe(false);
    expect(productInCategory(product({}), subtree)).toBe(false);
  });
});
