import { describe, expect, it } from "vitest";
import { allImageAddresses, buyLinks, launchDate, mainImageAddress, manualDisplayName, piecesCount, primaryBrand, productCategoryIds, type ProductRecord, referenceBrandName, warrantyNote } from "./product";
import { titleCase } from "./read";

const product = (members: Partial<ProductRecord>): ProductRecord => ({ id: 1, ...members });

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
