import { describe, expect, it } from "vitest";
import { buildOptionList, cleanForm, looseEqual, tokenNormalForm, tokenize, yearMatches } from "./engine";
import { isCodeLike, isCodeQuery, isYearToken } from "./tokens";

describe("text forms", () => {
  it.each([
    ["Ação", "acao"],
    ["  PASTILHA Freio ", "pastilha freio"],
    ["Citroe\u0308n", "citroen"],
    ["ÓLEO", "oleo"],
  ])("token normal form of %j is %j", (text, expected) => {
    expect(tokenNormalForm(text)).toBe(expected);
  });

  it.each([
    ["\u200bGol\u00a0 G5\ufeff ", "Gol G5"],
    ["Citroe\u0308n", "Citroën"],
    ["\u200b \u200d", ""],
  ])("clean form of %j is %j", (text, expected) => {
    expect(cleanForm(text)).toBe(expected);
  });

  it.each([
    ["VW", "vw", true],
    ["Gol\u00a0G5", " gol  g5", true],
    ["Citroën", "CITROE\u0308N", true],
    ["Citroën", "Citroen", false],
    ["", "", false],
    ["\u200b", "\ufeff", false],
    ["Uno", "Uno Mille", false],
  ])("looseEqual(%j, %j) is %s", (a, b, expected) => {
    expect(looseEqual(a, b)).toBe(expected);
    expect(looseEqual(b, a)).toBe(expected);
  });

  it.each([
    { texts: ["vw", "Fiat", "VW", " fiat ", "", "\u200b"], upper: true, expected: ["FIAT", "VW"] },
    { texts: ["Nakata", "nakata", "Bosch"], upper: false, expected: ["Bosch", "Nakata"] },
    { texts: ["Zafira", "Ágile", "Astra", "agile"], upper: false, expected: ["agile", "Ágile", "Astra", "Zafira"] },
    { texts: ["ação", "Onix"], upper: true, expected: ["AÇÃO", "ONIX"] },
  ])("option list of $texts", ({ texts, upper, expected }) => {
    expect(buildOptionList(texts, upper)).toEqual(expected);
  });
});

describe("tokenising the top-bar search", () => {
  it.each([
    ["de", []],
    ["de para até o", []],
    ["Coxim do motor", ["suporte", "motor"]],
    ["coxin suporte COXIM", ["suporte"]],
    ["Ação  acao\tAÇÃO", ["acao"]],
    ["filtro\n2015", ["filtro", "2015"]],
    ["abc-123", ["abc-123"]],
    ["   ", []],
  ])("%j gives %j", (text, expected) => {
    expect(tokenize(text)).toEqual(expected);
  });

  it.each([
    ["2015", true],
    ["1900", true],
    ["2100", true],
    ["1899", false],
    ["2101", false],
    ["20155", false],
  ])("year token %j: %s", (token, expected) => {
    expect(isYearToken(token)).toBe(expected);
  });

  it.each([
    ["abc-123", true],
    ["ç12", true],
    ["12.5/3_a", true],
    ["2015", true],
    ["abc", false],
    ["-12", false],
    ["ab#12", false],
  ])("code-like %j: %s", (token, expected) => {
    expect(isCodeLike(token)).toBe(expected);
  });

  it("treats only a lone code-like token as a code query", () => {
    expect(isCodeQuery(["abc-123"])).toBe(true);
    expect(isCodeQuery(["abc-123", "filtro"])).toBe(false);
    expect(isCodeQuery(["filtro"])).toBe(false);
  });
});

describe("year rule", () => {
  it.each([
    ["2010/2015", "2012", true],
    ["2010/", "2020", true],
    ["2010/...", "2020", true],
    ["2010/ ", "2020", true],
    ["2010", "2011", false],
    ["2010...", "2009", false],
    ["2010", "2010", true],
    ["2012/2018", "2015", true],
    ["2014/...", "2015", true],
    ["2015/2010", "2012", true],
    ["1999/2003/2005", "2004", false],
    ["\u200b2011/2013", "2012", true],
    ["2010/2011", "2009/2010", true],
    ["2010", "2009/2011", false],
    ["2010/2015", "", true],
    ["2010/2015", "  ", true],
    ["", "2015", false],
    ["Todos", "todos", true],
    ["sem ano definido", "ANO", true],
    ["2010/2015", "recente", false],
  ])("%j against %j: %s", (years, wanted, expected) => {
    expect(yearMatches(years, wanted)).toBe(expected);
  });
});
