import { describe, expect, it } from "vitest";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import {
  additionalRows,
  applicationGroups,
  compatibleCountText,
  compatibleProducts,
  crossReferenceEntries,
  filterCompatible,
  findProduct,
  galleryImages,
  groupByCategory,
  helpButton,
  keptTab,
  oemEntries,
  productTabs,
  productVideoIds,
  productWebAddress,
  purchaseLinks,
  readHours,
  videoId,
  whatsappAddress,
} from "./detail-rules";

const product = (id: number, members: Partial<ProductRecord> = {}): ProductRecord => ({ id, ...members });

describe("findProduct", () => {
  const products = [product(123, { slug: "pastilha" }), product(7, { slug: "filtro-de-oleo" }), product(9, { slug: "0" }), product(11, { slug: "55" })];
  it.each([
    ["123", 123],
    ["filtro-de-oleo", 7],
    ["0", 9],
    ["55", 11],
    ["999", null],
    ["desconhecido", null],
    ["", null],
    ["-7", null],
  ])("%s finds %s", (parameter, id) => {
    expect(findProduct(products, parameter)?.id ?? null).toBe(id);
  });
});

describe("galleryImages", () => {
  const images = { produtos_imagens: [{ webp: "a.webp", imagem: "a.jpg" }, { imagem: " b.jpg " }, { webp: "a.webp" }, { webp: "" }, "junk" as never] };
  it.each([
    ["listed only", {}, null, ["a.webp", "b.jpg"]],
    ["cached reference, resolved", { image_local: "local:product:1:5" }, "asset://main", ["asset://main", "b.jpg"]],
    ["cached reference, unresolved", { image_local: "local:product:1:5" }, null, ["a.webp", "b.jpg"]],
    ["other address first, repeat dropped", { image_local: "b.jpg" }, null, ["b.jpg", "a.webp"]],
    ["blob address ignored", { image_local: "blob:x" }, null, ["a.webp", "b.jpg"]],
  ])("%s", (_name, extra, resolved, expected) => {
    expect(galleryImages(product(5, { ...images, ...extra }), resolved)).toEqual(expected);
  });
  it("a reference without any image gives no gallery", () => {
    expect(galleryImages(product(5, { image_local: "local:product:1:5" }), null)).toEqual([]);
  });
});

describe("code lists", () => {
  it("splits OEM codes and keeps the maker", () => {
    expect(oemEntries(product(1, { oem: [{ codigo: "A1, B2,,", montadora_nome: " VW " }, { codigo: "C3" }] }))).toEqual([
      { code: "A1", name: "VW" },
      { code: "B2", name: "VW" },
      { code: "C3", name: null },
    ]);
  });
  it("follows cross references with competitor codes and hides names marked hidden", () => {
    const entries = crossReferenceEntries(
      product(1, { referencia_cruzada: [{ codigo: "X1,X2", nome: "Bosch" }], concorrentecodigos: [{ codigo: "Y1", nome: "Secreta", ocultar_nome: "1" }] }),
    );
    expect(entries).toEqual([
      { code: "X1", name: "Bosch" },
      { code: "X2", name: "Bosch" },
      { code: "Y1", name: null },
    ]);
  });
});

describe("videoId", () => {
  it.each([
    ["dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    [" dQw4w9WgXcQ,, ", "dQw4w9WgXcQ"],
    ["abc_-1", "abc_-1"],
    ["https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3", "dQw4w9WgXcQ"],
    ["https://youtube.com/embed/dQw4w9WgXcQ?rel=0", "dQw4w9WgXcQ"],
    ["https://m.youtube.com/shorts/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://vimeo.com/12345678", null],
    ["abc", null],
    ["http://[broken", null],
    ["", null],
    [",,,", null],
  ])("%s gives %s", (reference, id) => {
    expect(videoId(reference)).toBe(id);
  });

  it("drops failures and repeats across both members", () => {
    const ids = productVideoIds(
      product(1, { video: "dQw4w9WgXcQ, nada, abcdefgh", produtos_videos: [{ url: "https://www.youtube.com/watch?v=dQw4w9WgXcQ" }, { url: null }] }),
    );
    expect(ids).toEqual(["dQw4w9WgXcQ", "abcdefgh"]);
  });
});

describe("applicationGroups", () => {
  it("groups by maker ignoring case, sorts with pt-BR collation and keeps row order", () => {
    const groups = applicationGroups(
      product(1, {
        produtos_aplicacoes: [
          { montadora: "volkswagen", modelo: "Gol", tipo_aplicacao: " pesados " },
          { montadora: "Ágrale", modelo: "MA" },
          { montadora: "  ", modelo: "sem montadora" },
          { montadora: "VOLKSWAGEN", modelo: "Fox" },
          { montadora: "Citroën", modelo: "C3" },
          { montadora: "Chevrolet", modelo: "Onix" },
        ],
      }),
    );
    expect(groups.map((group) => [group.manufacturer, group.type, group.applications.map((entry) => entry.modelo)])).toEqual([
      ["ÁGRALE", "CARROS", ["MA"]],
      ["CHEVROLET", "CARROS", ["Onix"]],
      ["CITROËN", "CARROS", ["C3"]],
      ["VOLKSWAGEN", "PESADOS", ["Gol", "Fox"]],
    ]);
  });
});

describe("productTabs", () => {
  const company: CompanyRecord = { garantia: "<p>12 meses</p>" };
  it("counts what each tab shows and leaves out empty ones", () => {
    const tabs = productTabs(
      product(1, {
        produtos_aplicacoes: [{ montadora: "VW" }, { montadora: "Fiat" }],
        traducoes: { english: { descricao: "Oil filter" } },
        oem: [{ codigo: "A,B" }],
        referencia_cruzada: [{ codigo: "X" }],
        equivalencia: "<p>também</p>",
        produtos_adicionais: [{ titulo: "Material", texto: "Aço" }],
        produtos_pdf: [],
        video: "dQw4w9WgXcQ",
        produtos_videos: [{ url: "https://youtu.be/dQw4w9WgXcQ" }],
      }),
      company,
    );
    expect(tabs).toEqual([
      { id: "aplicacoes", count: 2 },
      { id: "descricao", count: 1 },
      { id: "oem", count: 2 },
      { id: "equivalencias", count: 2 },
      { id: "adicionais", count: 1 },
      { id: "garantia", count: 1 },
      { id: "videos", count: 1 },
    ]);
  });
  it("keeps the current tab only while the new product has it", () => {
    const tabs = [{ id: "aplicacoes", count: 1 }, { id: "oem", count: 3 }] as const;
    expect(keptTab("oem", tabs)).toBe("oem");
    expect(keptTab("videos", tabs)).toBe("aplicacoes");
    expect(keptTab(null, [])).toBeNull();
  });
});

describe("helpButton", () => {
  const company = (zap: Record<string, unknown>, extra: Partial<CompanyRecord> = {}): CompanyRecord => ({
    chat_zap: "(11) 98765-4321",
    config_zap: { status_widget: "1", open: "08:00", close: "18:00", ...zap },
    ...extra,
  });
  // 18:00 in São Paulo (UTC-3) is 21:00 UTC.
  const at = (utc: string) => new Date(`2025-03-10T${utc}:00Z`);
  it.each([
    ["18:00 shows", {}, "21:00", true],
    ["18:01 does not", {}, "21:01", false],
    ["08:00 shows", {}, "11:00", true],
    ["07:59 does not", {}, "10:59", false],
    ["one-digit hour padded", { open: "8:00" }, "11:30", true],
    ["widget switched off", { status_widget: "0" }, "15:00", false],
    ["closing before opening never matches", { open: "22:00", close: "06:00" }, "02:00", false],
    ["malformed opening", { open: "8h" }, "15:00", false],
    ["missing closing", { close: undefined }, "15:00", false],
    ["three-digit minutes", { close: "18:000" }, "15:00", false],
  ])("%s", (_name, zap, utc, shown) => {
    expect(helpButton(company(zap), at(utc)) !== null).toBe(shown);
  });
  it("prefers the widget phone and its colour, else the defaults", () => {
    expect(helpButton(company({ chat_zap_widget: " 5511 ", cor: " #123456 " }), at("15:00"))).toEqual({ phone: "5511", color: "#123456" });
    expect(helpButton(company({ cor: "" }), at("15:00"))).toEqual({ phone: "(11) 98765-4321", color: "#25D366" });
    expect(helpButton(company({}, { chat_zap: " " }), at("15:00"))).toBeNull();
  });
  it.each([["8:05", "08:05"], [" 18:00 ", "18:00"], ["18:0", null], ["abc", null], [undefined, null]])("reads hours %s", (text, hours) => {
    expect(readHours(text)).toBe(hours);
  });
  it("builds the message address", () => {
    const url = productWebAddress("https://site.example/", { slug: "acme" }, product(5, { slug: "filtro" }));
    expect(url).toBe("https://site.example/acme/produto/5/filtro");
    const address = new URL(whatsappAddress("(11) 98765-4321", `SKU: *X1* ${url}`));
    expect(address.searchParams.get("phone")).toBe("11987654321");
    expect(address.searchParams.get("text")).toBe(`SKU: *X1* ${url}`);
  });
});

describe("purchaseLinks", () => {
  const company: CompanyRecord = { loja_oficial: " https://loja.example/acme/ " };
  it.each([
    ["own links", { codigo: "X1", links_compras: [{ link: " https://a ", loja: " Loja A " }, { url: "https://b", loja: "" }, { loja: "nada" }, "junk"] }, [{ address: "https://a", store: "Loja A" }, { address: "https://b", store: null }]],
    ["text instead of a list falls back to the official store", { codigo: " X1 ", links_compras: "https://ignored" }, [{ address: "https://loja.example/acme/X1?sb=storefront_url#D[X1]", store: null }]],
    ["no code, no fallback", { links_compras: [] }, []],
  ])("%s", (_name, members, expected) => {
    expect(purchaseLinks(product(1, members as Partial<ProductRecord>), company)).toEqual(expected);
  });
  it("no official store, no fallback", () => {
    expect(purchaseLinks(product(1, { codigo: "X1" }), {})).toEqual([]);
  });
});

describe("compatible products", () => {
  const catalogue = [
    product(1, { codigo: "F1", categoria: "Filtros", produtos_aplicacoes: [{ montadora: "VW", modelo: "Gol", anos: "2010" }] }),
    product(2, { codigo: "P1", titulo: "Pastilha", categoria: "Freios", produtos_aplicacoes: [{ montadora: " vw ", modelo: "GOL" }] }),
    product(3, { codigo: "X1", produtos_aplicacoes: [{ montadora: "VW", modelo: "Gol" }], traducoes: { english: { titulo: "Brake hose" } } }),
    product(4, { codigo: "A1", categoria: "Amortecedores", produtos_aplicacoes: [{ montadora: "VW", modelo: "Fox" }] }),
    product(5, { codigo: "E1", categoria: "Éter", produtos_aplicacoes: [{ montadora: "VW", modelo: "Gol" }] }),
  ];
  it("matches maker and model loosely; no model, no products", () => {
    expect(compatibleProducts(catalogue, { montadora: "VW", modelo: "gol" }).map((entry) => entry.id)).toEqual([1, 2, 3, 5]);
    expect(compatibleProducts(catalogue, { montadora: "VW" })).toEqual([]);
  });
  it("groups by first category with Outros, in pt-BR order", () => {
    const groups = groupByCategory(compatibleProducts(catalogue, { montadora: "VW", modelo: "Gol" }));
    expect(groups.map((group) => [group.category, group.products.map((entry) => entry.id)])).toEqual([
      ["Éter", [5]],
      ["Filtros", [1]],
      ["Freios", [2]],
      ["Outros", [3]],
    ]);
  });
  it.each([["pastilha", [2]], [" BRAKE ", [3]], ["filt", [1]], ["", [1, 2, 3, 4, 5]]])("filter %s", (text, ids) => {
    expect(filterCompatible(catalogue, text).map((entry) => entry.id)).toEqual(ids);
  });
  it("counts in words", () => {
    expect(compatibleCountText(1)).toBe("1 produto compatível");
    expect(compatibleCountText(3)).toBe("3 produtos compatíveis");
  });
});

describe("additionalRows", () => {
  it("keeps titles apart by exact text, finds cells ignoring case and leaves warranty out", () => {
    const rows = additionalRows([
      product(1, { produtos_adicionais: [{ titulo: "Material", texto: " Aço " }, { titulo: "GARANTIA", texto: "1 ano" }, { titulo: " ", texto: "x" }] }),
      product(2, { produtos_adicionais: [{ titulo: "material", texto: "Borracha" }, { titulo: "Peso", texto: "" }] }),
      product(3, {}),
    ]);
    expect(rows).toEqual([
      { title: "Material", cells: ["Aço", "Borracha", "—"] },
      { title: "material", cells: ["Aço", "Borracha", "—"] },
      { title: "Peso", cells: ["—", "—", "—"] },
    ]);
  });
});
