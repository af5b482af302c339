import { describe, expect, it } from "vitest";
import type { CategoryNode } from "./categories";
import type { ProductRecord } from "./product";
import {
  categoryNodeName,
  categoryTrail,
  displayTitle,
  hasDescription,
  localizedCategories,
  localizedDescription,
  localizedPrimaryCategory,
  localizedTitle,
  translatedCategoryNames,
  translationSearchTexts,
} from "./catalog-texts";

const pastilha: ProductRecord = {
  id: 1,
  titulo: " Pastilha de freio ",
  categoria: "Freios, Pastilhas",
  categoria_id: "10, 11",
  texto: "<p>Pastilha</p>",
  traducoes: {
    english: {
      titulo: "",
      descricao: "<p>Brake pad</p>",
      categorias: [
        { id_categoria: 11, nome: "Pads", slug: "pads" },
        { id_categoria: "10", nome: "Brakes", slug: "brakes" },
      ],
    },
    spanish: { titulo: "Pastilla de freno", categorias: [{ id_categoria: 10, nome: "Frenos" }] },
  },
};

describe("product texts in the chosen language", () => {
  it.each([
    ["pt", ["Freios", "Pastilhas"], "Freios", "Pastilha de freio", "FREIOS / PASTILHAS"],
    ["en", ["Brakes", "Pads"], "Brakes", "Brakes", "BRAKES / PADS"],
    ["es", ["Frenos", "Pastilhas"], "Frenos", "Pastilla de freno", "FRENOS / PASTILHAS"],
  ] as const)("%s", (locale, categories, primary, title, trail) => {
    expect(localizedCategories(pastilha, locale)).toEqual(categories);
    expect(localizedPrimaryCategory(pastilha, locale)).toBe(primary);
    expect(localizedTitle(pastilha, locale)).toBe(title);
    expect(categoryTrail(pastilha, locale)).toBe(trail);
  });

  it("uses the translated names in their order when the product has no ids", () => {
    const product: ProductRecord = { ...pastilha, categoria_id: " , " };
    expect(localizedCategories(product, "en")).toEqual(["Pads", "Brakes"]);
  });

  it("drops ids with neither a translation nor a Portuguese name", () => {
    const product: ProductRecord = { ...pastilha, categoria: "Freios", categoria_id: "10,11,12" };
    expect(localizedCategories(product, "es")).toEqual(["Frenos"]);
  });

  it.each([
    ["no translation block: the category stands in", { id: 2, titulo: "Filtro", categoria: "Filtros" }, "en", "Filtros"],
    ["no block title, no categories", { id: 2, titulo: "Filtro", traducoes: { english: {} } }, "en", "Filtro"],
    ["only the Portuguese block's title", { id: 2, traducoes: { portuguese: { titulo: "Correia" } } }, "pt", "Correia"],
    ["nothing at all", { id: 2 }, "es", ""],
  ] as const)("title with %s", (_name, product, locale, expected) => {
    expect(localizedTitle(product as ProductRecord, locale)).toBe(expected);
  });

  it("upper-cases the display title with Portuguese rules", () => {
    expect(displayTitle({ id: 3, titulo: " junta de câmbio " }, "pt")).toBe("JUNTA DE CÂMBIO");
  });

  it.each([
    ["pt", pastilha, "<p>Pastilha</p>"],
    ["en", pastilha, "<p>Brake pad</p>"],
    ["es", pastilha, "<p>Pastilha</p>"],
    ["pt", { id: 4, texto: " ", traducoes: { portuguese: { descricao: "<p>pt</p>" } } }, "<p>pt</p>"],
    ["en", { id: 4 }, null],
  ] as const)("description in %s", (locale, product, expected) => {
    expect(localizedDescription(product as ProductRecord, locale)).toBe(expected);
  });

  it.each([
    [{ id: 5, texto: "x" }, true],
    [{ id: 5, traducoes: { spanish: { descricao: "<p>es</p>" } } }, true],
    [{ id: 5, texto: "  ", traducoes: { english: { descricao: " " } } }, false],
  ])("has a description: %j", (product, expected) => {
    expect(hasDescription(product as ProductRecord)).toBe(expected);
  });

  it("collects translation texts for the search", () => {
    expect(translationSearchTexts(pastilha)).toEqual([
      "<p>Brake pad</p>",
      "Pads",
      "pads",
      "Brakes",
      "brakes",
      "Pastilla de freno",
      "Frenos",
    ]);
  });
});

describe("category tree names", () => {
  const products: ProductRecord[] = [
    pastilha,
    { id: 9, traducoes: { english: { categorias: [{ id_categoria: 10, nome: "Braking" }] } } },
  ];
  const nodes: Record<string, CategoryNode> = {
    own: { id_categoria: 10, categoria: "Freios", traducoes: { english: { nome: "Brake system" } } },
    ownCategoria: { id_categoria: 10, categoria: "Freios", traducoes: { english: { categoria: "Brake kit" } } },
    fromProducts: { id_categoria: 10, categoria: "Freios" },
    none: { id_categoria: 99, categoria: "Motor" },
  };

  it.each([
    ["own", "pt", "Freios"],
    ["own", "en", "Brake system"],
    ["ownCategoria", "en", "Brake kit"],
    ["fromProducts", "en", "Braking"],
    ["fromProducts", "es", "Frenos"],
    ["none", "en", "Motor"],
  ] as const)("%s node in %s", (node, locale, expected) => {
    expect(categoryNodeName(nodes[node], locale, translatedCategoryNames(products, locale))).toBe(expected);
  });
});
