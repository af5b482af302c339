import { describe, expect, it } from "vitest";
import { companyIconSource, companyShortName, pdfAccentColor, readBrandColor, readTotalProducts } from "./company";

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
