import { describe, expect, it } from "vitest";
import type { CategoryNode } from "../records/categories";
import type { ProductRecord } from "../records/product";
import { DEFAULT_FILTERS, type CatalogFilters, type SearchCriteria } from "./catalog-filters";
import {
  buildCategoryIndex,
  facetOptions,
  filterAndSort,
  highlightModel,
  invalidateFilters,
  isHighlightedModel,
  pruneCategoryTree,
} from "./engine";

const app = (montadora: string, modelo: string, anos: string) => ({ montadora, modelo, anos });

const products: ProductRecord[] = [
  { id: 1, codigo: "X10", titulo: "Suporte do motor", categoria: "Motor", categoria_id: "11", catalogo: "Nakata",
    produtos_aplicacoes: [app("Volkswagen", "Gol", "2012/2018")],
    traducoes: { english: { titulo: "Engine mount", descricao: "<p><strong>Engine</strong> mount</p>" } } },
  { id: 2, codigo: "X9", titulo: "Coxim do câmbio", categoria: "Câmbio", categoria_id: "21", catalogo: "Cofap, Nakata",
    produtos_aplicacoes: [app("Fiat", "Uno", "2014/...")] },
  { id: 3, codigo: " AB-1234 ", titulo: "Filtro de óleo", categoria: "Filtros", categoria_id: "12", catalogo: "Bosch",
    texto: "<p>Ação rápida</p>", oem: [{ codigo: "999, 12345", montadora_nome: "Fiat" }],
    produtos_aplicacoes: [app("Fiat", "Palio", "2015"), app("VW", "Polo", "2008/2010")] },
  { id: 4, codigo: "abc-123", titulo: "Filtro de ar", categoria: "Filtros", categoria_id: "12", catalogo: "Mahle",
    produtos_aplicacoes: [app("Chevrolet", "Onix abc-123", "2016/2019")] },
  { id: 5, codigo: "Z1", titulo: "Pastilha 1899", categoria: "Freios", categoria_id: "31", catalogo: "Cofap",
    referencia_cruzada: [{ codigo: "CR-77", nome: "Bosch" }],
    produtos_aplicacoes: [app("Ford", "Ka", "1999/2003")] },
  { id: 6, codigo: "X2", titulo: "Filtro de cabine", categoria: "Filtros", categoria_id: "13", catalogo: "Nakata",
    oem: [{ codigo: "5123", montadora_nome: "Ford" }],
    produtos_aplicacoes: [app("Ford", "Fiesta", "2009/2011")] },
];

const categories: CategoryNode[] = [
  { id_categoria: 1, categoria: "Motor e filtros", children: [
    { id_categoria: "11", categoria: "Motor" },
    { id_categoria: 12, categoria: "Filtros", children: [{ id_categoria: 13, categoria: "Cabine" }] },
  ] },
  { id_categoria: 2, categoria: "Transmissão", children: [{ id_categoria: 21, categoria: "Câmbio" }] },
  { id_categoria: 3, categoria: "Freios", children: [{ id_categoria: 31, categoria: "Pastilhas" }, { id_categoria: 32, categoria: "Discos" }] },
];

const categoryIndex = buildCategoryIndex(categories);
const criteria = (changes: Partial<SearchCriteria>): SearchCriteria => ({ ...DEFAULT_FILTERS, globalSearch: "", ...changes });
const run = (changes: Partial<SearchCriteria>) => filterAndSort(products, criteria(changes), categoryIndex).map((p) => p.id);

describe("filter and order", () => {
  it.each<[string, Partial<SearchCriteria>, number[]]>([
    ["stop words alone keep everything in catalogue order", { globalSearch: "de" }, [1, 2, 3, 4, 5, 6]],
    ["stop words alone follow the code order", { globalSearch: "de para", sortField: "code" }, [3, 4, 6, 2, 1, 5]],
    ["coxim finds suporte and not coxim", { globalSearch: "coxim" }, [1]],
    ["accents do not matter through the normalised text (Ação)", { globalSearch: "Ação" }, [3]],
    ["accents do not matter through the normalised text (acao)", { globalSearch: "acao" }, [3]],
    ["a year keeps the applications that cover it", { globalSearch: "2015" }, [1, 2, 3]],
    ["1899 is searched as text", { globalSearch: "1899" }, [5]],
    ["filtro 2015 needs both", { globalSearch: "filtro 2015" }, [3]],
    ["OEM panel search reads the parts of a code list", { search: "123", searchMode: "oem" }, [3, 6]],
    ["OEM panel search also reads the maker", { search: "ford", searchMode: "oem" }, [6]],
    ["SKU panel search does not read OEM codes", { search: "123", searchMode: "sku" }, [3, 4]],
    ["cross panel search reads codes and names", { search: "bosch", searchMode: "cross" }, [5]],
    ["a parent category keeps every descendant", { category: "1" }, [1, 3, 4, 6]],
    ["a leaf category keeps its own products", { category: " 13 " }, [6]],
    ["an unknown category keeps nothing", { category: "404" }, []],
    ["a brand matches any of a product's brands, ignoring case", { catalogo: "nakata " }, [1, 2, 6]],
    ["the application parts must hold for one application", { montadora: "vw", ano: "2015" }, []],
    ["maker and year on the same application", { montadora: "FIAT", ano: "2015" }, [2, 3]],
    ["model alone", { modelo: "POLO" }, [3]],
    ["markup of translated descriptions is not searched", { globalSearch: "strong" }, []],
    ["text of translated descriptions is", { globalSearch: "engine mount" }, [1]],
    ["code order puts X9 before X10", { sortField: "code", catalogo: "Nakata" }, [6, 2, 1]],
    ["title order uses pt-BR collation", { sortField: "title", category: "12" }, [4, 6, 3]],
  ])("%s", (_name, changes, expected) => {
    expect(run(changes)).toEqual(expected);
  });

  it("returns the list itself when there is nothing to do", () => {
    expect(filterAndSort(products, criteria({}), categoryIndex)).toBe(products);
  });

  it.each([
    ["code", [3, 2, 1, 4]],
    ["title", [1, 2, 3, 4]],
    ["access", [1, 2, 3, 4]],
  ] as const)("breaks equal scores by the %s order", (sortField, expected) => {
    const tied: ProductRecord[] = [
      { id: 1, codigo: "X10", titulo: "Filtro" },
      { id: 2, codigo: "X9", titulo: "Filtro" },
      { id: 3, codigo: "X2", titulo: "Filtro" },
      { id: 4, codigo: "A1", titulo: "Filtros" },
    ];
    const ids = filterAndSort(tied, criteria({ globalSearch: "filtro", sortField }), new Map()).map((p) => p.id);
    expect(ids).toEqual(expected);
  });

  it("ranks a code query's code above an application that names it, whatever the catalogue order", () => {
    const named: ProductRecord[] = [
      { id: 1, codigo: "Z9", titulo: "Filtro de ar", produtos_aplicacoes: [app("Chevrolet", "Onix abc-123", "2016/2019")] },
      { id: 2, codigo: "abc-123", titulo: "Filtro de ar", produtos_aplicacoes: [app("Chevrolet", "Onix", "2016/2019")] },
    ];
    for (const list of [named, [...named].reverse()]) {
      const ids = filterAndSort(list, criteria({ globalSearch: "ABC-123" }), new Map()).map((p) => p.id);
      expect(ids).toEqual([2, 1]);
    }
  });

  it("scores an exact code before a prefix, a prefix before an inner hit, codes before titles", () => {
    const ranked: ProductRecord[] = [
      { id: 1, codigo: "KIT-FILTRO", titulo: "Kit" },
      { id: 2, codigo: "A", titulo: "Filtro" },
      { id: 3, codigo: "FILTRO", titulo: "x" },
      { id: 4, codigo: "FILTRO-2", titulo: "x" },
      { id: 5, codigo: "B", titulo: "y", texto: "filtro" },
    ];
    const ids = filterAndSort(ranked, criteria({ globalSearch: "filtro" }), new Map()).map((p) => p.id);
    expect(ids).toEqual([3, 4, 1, 2, 5]);
  });
});

describe("categories", () => {
  it("indexes every node with its descendants", () => {
    expect([...categoryIndex.get("1")!].sort()).toEqual(["1", "11", "12", "13"]);
    expect([...categoryIndex.get("13")!]).toEqual(["13"]);
    expect(buildCategoryIndex(null).size).toBe(0);
  });

  it("prunes the tree to the categories products name, keeping their ancestors", () => {
    const pruned = pruneCategoryTree(categories, new Set(["13", "31"]));
    expect(pruned).toEqual([
      { id_categoria: 1, categoria: "Motor e filtros", children: [
        { id_categoria: 12, categoria: "Filtros", children: [{ id_categoria: 13, categoria: "Cabine" }] },
      ] },
      { id_categoria: 3, categoria: "Freios", children: [{ id_categoria: 31, categoria: "Pastilhas" }] },
    ]);
    expect(categories[2].children).toHaveLength(2);
  });
});

describe("facet options", () => {
  const filters = (changes: Partial<CatalogFilters>): CatalogFilters => ({ ...DEFAULT_FILTERS, ...changes });

  it("offers each facet from the products the other facets leave", () => {
    const options = facetOptions(products, filters({ montadora: "Fiat" }), "", categories, 2026);
    expect(options.manufacturers).toEqual(["CHEVROLET", "FIAT", "FORD", "VOLKSWAGEN", "VW"]);
    expect(options.models).toEqual(["PALIO", "UNO"]);
    expect(options.brands).toEqual(["Bosch", "Cofap", "Nakata"]);
    expect(options.years[0]).toBe("2014");
    expect(options.years.at(-1)).toBe("2026");
    expect(options.categoryTree.map((node) => node.id_categoria)).toEqual([1, 2]);
  });

  it("still lists every maker of the products that have the selected model", () => {
    const withModel: ProductRecord[] = [
      ...products,
      { id: 7, codigo: "Q", titulo: "Q", produtos_aplicacoes: [app("Honda", "Gol", "2001"), app("Kia", "Rio", "2001")] },
    ];
    const options = facetOptions(withModel, filters({ montadora: "Volkswagen", modelo: "GOL" }), "", categories, 2026);
    expect(options.manufacturers).toEqual(["HONDA", "KIA", "VOLKSWAGEN"]);
    expect(options.years).toEqual(["2012", "2013", "2014", "2015", "2016", "2017", "2018"]);
  });

  it.each([
    { name: "one closed year", anos: "2010", years: ["2010"] },
    { name: "an open single year runs to this year", anos: "2024/...", years: ["2024", "2025", "2026"] },
    { name: "every number counts, not only the first two", anos: "2001/2002/2004", years: ["2001", "2002", "2003", "2004"] },
    { name: "an open range starting after this year gives nothing", anos: "2030/", years: [] },
    { name: "no number gives nothing", anos: "todos", years: [] },
  ])("year options: $name", ({ anos, years }) => {
    const single: ProductRecord[] = [{ id: 1, produtos_aplicacoes: [app("Fiat", "Uno", anos)] }];
    expect(facetOptions(single, filters({}), "", [], 2026).years).toEqual(years);
  });

  it("clears a maker its products no longer offer, with its model and year", () => {
    const selected = filters({ montadora: "VOLKSWAGEN", modelo: "GOL", ano: "2015", search: "AB-1234" });
    const options = facetOptions(products, selected, "", categories, 2026);
    expect(invalidateFilters(selected, options)).toEqual(filters({ search: "AB-1234" }));
  });

  const twoMakers: ProductRecord[] = [
    { id: 1, produtos_aplicacoes: [app("Fiat", "Uno", "2024/..."), app("VW", "Gol", "2015")] },
  ];

  it.each([
    { name: "a model gone takes the year", from: { montadora: "FIAT", modelo: "GOL", ano: "2015" }, to: { montadora: "FIAT" } },
    { name: "a year gone alone", from: { montadora: "FIAT", ano: "2030" }, to: { montadora: "FIAT" } },
  ])("invalidation: $name", ({ from, to }) => {
    const selected = filters(from);
    const options = facetOptions(twoMakers, selected, "", [], 2026);
    expect(invalidateFilters(selected, options)).toEqual(filters(to));
  });

  it.each([
    { name: "a year no product of the maker has takes the maker along", from: { montadora: "FIAT", ano: "1990" }, to: {} },
    { name: "a brand gone", from: { catalogo: "Monroe" }, to: {} },
    { name: "a category not in the pruned tree", from: { category: "32" }, to: {} },
    { name: "a selection spelled differently is still offered", from: { montadora: " fiat ", catalogo: "NAKATA" }, to: { montadora: " fiat ", catalogo: "NAKATA" } },
  ])("invalidation: $name", ({ from, to }) => {
    const selected = filters(from);
    const options = facetOptions(products, selected, "", categories, 2026);
    expect(invalidateFilters(selected, options)).toEqual(filters(to));
  });

  it("keeps the same object when every selection is still offered", () => {
    const selected = filters({ montadora: "FIAT", category: "12" });
    expect(invalidateFilters(selected, facetOptions(products, selected, "", categories, 2026))).toBe(selected);
  });
});

describe("highlight model", () => {
  it.each<[string, string, string, Partial<CatalogFilters>, string[], string | null]>([
    ["the selected model wins", "filtro gol", "", { modelo: " GOL G5 " }, [], "GOL G5"],
    ["the longest remaining word", "gol saveiro", "", {}, [], "saveiro"],
    ["the first of equally long words", "polo onix", "", {}, [], "polo"],
    ["years, makers and short words are dropped", "fiat 2015 a palio", "", { montadora: "" }, ["FIAT"], "palio"],
    ["the selected maker is dropped", "volkswagen gol", "", { montadora: "Volkswagen" }, [], "gol"],
    ["synonyms are not applied", "coxim", "", {}, [], "coxim"],
    ["the panel text counts too", "", "strada", {}, [], "strada"],
    ["nothing left", "de 2015 x", "", {}, [], null],
  ])("%s", (_name, globalSearch, panel, changes, makers, expected) => {
    expect(highlightModel(globalSearch, panel, { ...DEFAULT_FILTERS, ...changes }, makers)).toBe(expected);
  });

  it.each([
    ["GOL G5", "gol", true],
    [" Gol ", "GOL", true],
    ["Polo", "gol", false],
    ["", "gol", false],
    ["GOL", null, false],
  ])("application %j with highlight %j: %s", (model, highlight, expected) => {
    expect(isHighlightedModel(model, highlight)).toBe(expected);
  });
});
