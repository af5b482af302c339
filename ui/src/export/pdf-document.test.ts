import { describe, expect, it } from "vitest";
import type { CompanyRecord } from "../records/company";
import type { ApplicationEntry, ProductRecord } from "../records/product";
import {
  accentColor,
  applicationsLine,
  cleanText,
  oemCode,
  pdfFileName,
  pictureAddress,
  pieceCount,
  productLink,
  seeMoreText,
  wholePercent,
} from "./pdf-document";

const product = (members: Partial<ProductRecord>): ProductRecord => ({ id: 7, ...members });
const company = (members: Partial<CompanyRecord>): CompanyRecord => ({ id: 1, ...members }) as CompanyRecord;
const texts = { seeMore: "Ver mais" };

function applications(count: number): ApplicationEntry[] {
  return Array.from({ length: count }, (_, i) => ({ montadora: "Fiat", modelo: `Uno ${i + 1}`, anos: "2010/2012" }));
}

describe("piece count", () => {
  it.each([
    [undefined, undefined, null],
    ["", "kit", null],
    ["0", undefined, null],
    [0, undefined, null],
    [" 2 ", " kit ", "2 KIT"],
    [1, undefined, "1 PEÇA"],
    ["2", "", "2 PEÇAS"],
    [12, null, "12 PEÇAS"],
    ["jogo", undefined, "JOGO PEÇA"],
  ])("pecas %j, tipo %j → %j", (pecas, tipo, expected) => {
    expect(pieceCount(product({ pecas, pecas_tipo: tipo } as Partial<ProductRecord>))).toBe(expected);
  });
});

describe("OEM code", () => {
  it.each([
    [undefined, null],
    [[], null],
    [[{ codigo: "  " }, { codigo: " 55 123, 55 124 " }], "55 123"],
    [[{ codigo: null }, { codigo: "A1" }], "A1"],
    [[{ codigo: ",X" }], ""],
    ["not a list", null],
  ])("%j → %j", (oem, expected) => {
    expect(oemCode(product({ oem } as Partial<ProductRecord>))).toBe(expected);
  });
});

describe("applications line", () => {
  it("lists the first five entries with separators, heads bold and upper-cased", () => {
    const line = applicationsLine(product({ produtos_aplicacoes: applications(12) }));
    expect(line.map((run) => run.text).join("")).toBe(
      [1, 2, 3, 4, 5].map((n) => `FIAT UNO ${n} 2010/2012`).join("  |  "),
    );
    expect(line.slice(0, 4)).toEqual([
      { text: "FIAT UNO 1 ", bold: true, color: "#000000" },
      { text: "2010/2012" },
      { text: "  |  ", color: "#c2c2c2" },
      { text: "FIAT UNO 2 ", bold: true, color: "#000000" },
    ]);
  });

  it.each([
    ["tail only", [{ anos: " 2015 " }], [{ text: "2015" }]],
    ["head only", [{ montadora: "vw", modelo: " " }], [{ text: "VW ", bold: true, color: "#000000" }]],
    [
      "empty entries skipped, no leading separator",
      [{ montadora: " " }, { versao: "1.0", motor: "8v", combustivel: "flex", transmissao: "manual", anos: "2001" }],
      [{ text: "1.0 8V FLEX MANUAL 2001" }],
    ],
  ])("%s", (_, entries, expected) => {
    expect(applicationsLine(product({ produtos_aplicacoes: entries as ApplicationEntry[] }))).toEqual(expected);
  });

  it.each([
    ["no applications: the cleaned description", undefined, "<p>Filtro&nbsp;de  <b>óleo</b> &amp; ar</p>", "Filtro\u00a0de óleo & ar"],
    ["only empty applications count as none", [{ anos: "" }], "Texto", "Texto"],
    ["nothing at all", [], "  <br>  ", null],
  ])("%s", (_, entries, texto, expected) => {
    const line = applicationsLine(product({ produtos_aplicacoes: entries as ApplicationEntry[], texto }));
    expect(line.length ? line.map((run) => run.text).join("") : null).toBe(expected);
  });

  it("cuts the description to 300 characters", () => {
    const line = applicationsLine(product({ texto: "x".repeat(400) }));
    expect(line[0].text).toHaveLength(300);
  });

  it.each([
    [0, null],
    [3, "Ver mais"],
    [5, "Ver mais"],
    [12, "Ver mais (12)"],
  ])("%i applications → link text %j", (count, expected) => {
    expect(seeMoreText(product({ produtos_aplicacoes: applications(count) }), texts)).toBe(expected);
  });
});

describe("text cleaning", () => {
  it.each([
    ["<b>Kit</b>  de\n\tembreagem", "Kit de embreagem"],
    ["A &amp; B &lt;x&gt; &#233;&#x41; &eacute; &nbsp;", "A & B <x> éA é \u00a0"],
    ["  <div><br/></div> ", ""],
    ["5 < 6 sem fim", "5 < 6 sem fim"],
    [42, "42"],
    [null, ""],
  ])("%j → %j", (input, expected) => {
    expect(cleanText(input)).toBe(expected);
  });
});

describe("accent colour", () => {
  it.each([
    [{ cor_pdf: " #ff0000 ", empresa_cor: "#00ff00" }, "#ff0000"],
    [{ cor_pdf: "  ", empresa_cor: " 00ff00 " }, "00ff00"],
    [{}, "#0c66c0"],
  ])("%j → %s", (members, expected) => {
    expect(accentColor(company(members))).toBe(expected);
  });
});

describe("product link and picture address", () => {
  it.each([
    [{ slug: " acme " }, { id: 5, slug: "filtro-x" }, "https://site.example/acme/produto/5/filtro-x"],
    [{ slug: "acme" }, { id: 5 }, "https://site.example/acme/produto/5/"],
    [{ slug: " " }, { id: 5 }, null],
    [{ slug: "acme" }, { id: null }, null],
  ])("company %j, product %j → %j", (companyMembers, productMembers, expected) => {
    const link = productLink(productMembers as ProductRecord, company(companyMembers), "https://site.example");
    expect(link).toBe(expected);
  });

  const isReference = (address: string) => address.startsWith("local:product:");
  it.each([
    [{ image_local: "/cache/7.png", produtos_imagens: [{ webp: "https://x/7.webp" }] }, "/cache/7.png"],
    [{ image_local: "blob:app://x", produtos_imagens: [{ webp: "https://x/7.webp" }] }, "https://x/7.webp"],
    [{ image_local: "local:product:1:7", produtos_imagens: [{ webp: " ", imagem: "https://x/7.jpg" }] }, "https://x/7.jpg"],
    [{ produtos_imagens: [] }, null],
  ])("%j → %j", (members, expected) => {
    expect(pictureAddress(product(members as Partial<ProductRecord>), isReference)).toBe(expected);
  });
});

describe("file name", () => {
  const march7 = new Date(Date.UTC(2025, 2, 7, 12));
  it.each([
    ["Auto Peças São João LTDA", march7, "auto-pecas-sao-joao-2025-03-07.pdf"],
    ["Rodaforte - Distribuidora", march7, "rodaforte-2025-03-07.pdf"],
    ["  ***  ", march7, "catalogo-2025-03-07.pdf"],
    ["Ação & Cia. (Ñandú)", march7, "acao-cia-nandu-2025-03-07.pdf"],
    // 22:00 three hours behind UTC is already the next day in UTC.
    ["Acme", new Date("2025-03-07T22:00:00-03:00"), "acme-2025-03-08.pdf"],
  ])("%j → %s", (nome, now, expected) => {
    expect(pdfFileName(company({ nome }), now)).toBe(expected);
  });
});

describe("percentages", () => {
  it.each([
    [-3, 0],
    [5 + 85 / 3, 33],
    [47.5, 48],
    [100.4, 100],
    [250, 100],
  ])("%d → %d", (value, expected) => {
    expect(wholePercent(value)).toBe(expected);
  });
});
