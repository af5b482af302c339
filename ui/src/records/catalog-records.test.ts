import { describe, expect, it } from "vitest";
import {
  allImageAddresses,
  buyLinks,
  categorySubtreeIds,
  commaList,
  companyIconSource,
  companyShortName,
  findCategory,
  launchDate,
  mainImageAddress,
  manualDisplayName,
  pdfAccentColor,
  piecesCount,
  primaryBrand,
  productCategoryIds,
  productInCategory,
  readBrandColor,
  readInteger,
  readText,
  readTotalProducts,
  readYearsText,
  referenceBrandName,
  sameName,
  titleCase,
  warrantyNote,
  type CategoryNode,
  type ProductRecord,
} from "./catalog-records";

const product = (members: Partial<ProductRecord>): ProductRecord => ({ id: 1, ...members });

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

describe("product readings", () => {
  it("reads category ids skipping blanks and empty pieces, in order", () => {
    expect(productCategoryIds(product({ categoria_id: "5, 9,,12 , " }))).toEqual(["5", "9", "12"]);
    expect(productCategoryIds(product({ categoria_id: 7 }))).toEqual(["7"]);
  });

  it("takes the first brand as the primary one", () => {
    expect(primaryBrand(product({ catalogo: " Cofap , Monroe" }))).toBe("Cofap");
    expect(primaryBrand(product({ catalogo: " " }))).toBeNull();
  });

  it.each([
    ["webp preferred", [{ webp: " a.webp ", imagem: "a.jpg" }], "a.webp"],
    ["source when webp blank", [{ webp: "  ", imagem: " a.jpg " }], "a.jpg"],
    ["only the first entry counts", [{ webp: "" }, { webp: "b.webp" }], null],
    ["empty list", [], null],
    ["not a list", "a.jpg", null],
  ])("main image: %s", (_name, images, expected) => {
    expect(mainImageAddress(product({ produtos_imagens: images as never }))).toBe(expected);
  });

  it("lists every image address once, WebP before source per entry", () => {
    const images = [
      { webp: "a.webp", imagem: "a.jpg" },
      { webp: " a.webp ", imagem: "" },
      { imagem: "b.jpg" },
      null,
      { webp: "b.jpg", imagem: "c.jpg" },
    ];
    expect(allImageAddresses(product({ produtos_imagens: images as never }))).toEqual([
      "a.webp",
      "a.jpg",
      "b.jpg",
      "c.jpg",
    ]);
  });

  it.each([
    ["Lancamento", "2025-3-7", "07/03/2025", "07/03"],
    ["LANCAMENTO", " 2024-12-25 ", "25/12/2024", "25/12"],
    ["lancamento", "2025-03", null, null],
    ["lancamento", "2025--07", null, null],
    ["lancamento", "", null, null],
    ["ativo", "2025-03-07", null, null],
    [null, "2025-03-07", null, null],
  ])("launch date of status %j and date %j", (status, date, full, short) => {
    const reading = launchDate(product({ status, lancamentoate: date }));
    expect(reading?.full ?? null).toBe(full);
    expect(reading?.short ?? null).toBe(short);
  });

  it.each([
    ["DIANTEIRO  ESQUERDO", "Dianteiro Esquerdo"],
    ["  traseiro\tdireito ", "Traseiro Direito"],
    ["ÉIXO", "Éixo"],
    ["", ""],
    [null, ""],
  ])("titleCase(%j) is %j", (value, expected) => {
    expect(titleCase(value)).toBe(expected);
  });

  it("yields no buy links from a text and prefers link over url", () => {
    expect(buyLinks(product({ links_compras: "https://loja.example/x" }))).toEqual([]);
    expect(
      buyLinks(
        product({
          links_compras: [
            { link: " https://a.example ", url: "https://b.example", loja: "A" },
            { url: "https://c.example" },
            { loja: "sem endereço" },
          ],
        }),
      ),
    ).toEqual([
      { address: "https://a.example", store: "A" },
      { address: "https://c.example", store: null },
    ]);
  });

  it.each([
    [{ nome_customizado: " Guia ", original: "o", nome: "n" }, 0, "Guia"],
    [{ nome_customizado: " ", original: "Original", nome: "n" }, 0, "Original"],
    [{ nome: "Nome" }, 0, "Nome"],
    [{ pdf: "x.pdf" }, 2, "Manual 3"],
  ])("manual name of %j at %i", (entry, index, expected) => {
    expect(manualDisplayName(entry, index)).toBe(expected);
  });

  it("hides a reference brand only when asked with \"1\"", () => {
    expect(referenceBrandName({ codigo: "A1", nome: " Bosch ", ocultar_nome: "1" })).toBeNull();
    expect(referenceBrandName({ codigo: "A1", nome: "Bosch", ocultar_nome: 1 })).toBeNull();
    expect(referenceBrandName({ codigo: "A1", nome: " Bosch ", ocultar_nome: "0" })).toBe("Bosch");
  });

  it("finds the warranty note in any letter case", () => {
    const note = { titulo: "GARANTIA", texto: "1 ano" };
    expect(warrantyNote(product({ produtos_adicionais: [{ titulo: "Peso" }, note] }))).toBe(note);
    expect(warrantyNote(product({ produtos_adicionais: [{ titulo: "Garantias" }] }))).toBeNull();
  });

  it.each([
    [4, 4],
    ["2", 2],
    ["0", null],
    [0, null],
    ["", null],
    ["muitas", null],
  ])("pieces %j read as %j", (pecas, expected) => {
    expect(piecesCount(product({ pecas }))).toBe(expected);
  });
});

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

describe("company readings", () => {
  it.each([
    ["Auto Peças Sul LTDA - Matriz", "Auto Peças Sul"],
    ["Distribuidora Norte LTDA", "Distribuidora Norte"],
    ["Distribuidora Norte ltda", "Distribuidora Norte ltda"],
    ["Peças Ltda - Filial", "Peças Ltda"],
    [" - Matriz", "- Matriz"],
    ["  Roda Forte  ", "Roda Forte"],
    [null, ""],
  ])("short name of %j is %j", (nome, expected) => {
    expect(companyShortName({ nome })).toBe(expected);
  });

  it.each([
    [{ icon: " i.png ", logo: "l.png" }, "i.png"],
    [{ icon: " ", logo: "l.png" }, "l.png"],
    [{}, null],
  ])("icon source of %j", (company, expected) => {
    expect(companyIconSource(company)).toBe(expected);
  });

  it.each([
    ["#0C66C0", "#0C66C0"],
    ["#abc", "#abc"],
    ["abc", "#abc"],
    [" 0c66c0 ", "#0c66c0"],
    ["0c66c", "0c66c"],
    ["rgb(1, 2, 3)", "rgb(1, 2, 3)"],
    ["red", "red"],
    ["  ", null],
    [null, null],
  ])("brand colour of %j is %j", (value, expected) => {
    expect(readBrandColor(value)).toBe(expected);
  });

  it("falls back from the PDF colour to the brand colour to the default", () => {
    expect(pdfAccentColor({ cor_pdf: "123456", empresa_cor: "#fff" })).toBe("#123456");
    expect(pdfAccentColor({ cor_pdf: " ", empresa_cor: "fff" })).toBe("#fff");
    expect(pdfAccentColor({})).toBe("#0c66c0");
  });

  it.each([
    [{ total_produtos: "120", total: 5 }, { total_produtos: 9 }, 120],
    [{ total: 5 }, { total_produtos: 9 }, 5],
    [{ total: "x" }, { total_produtos: "9" }, 9],
    [null, null, 0],
  ])("total products of %j with company %j", (answer, company, expected) => {
    expect(readTotalProducts(answer, company)).toBe(expected);
  });
});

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
