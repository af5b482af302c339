import { describe, expect, it } from "vitest";
import { en } from "./dictionaries/en";
import { es } from "./dictionaries/es";
import { pt } from "./dictionaries/pt";
import {
  formatNumber,
  LOCALE_STORAGE_KEY,
  readStoredLocale,
  storeLocale,
  translate,
  type Dictionaries,
  type TranslationKey,
} from "./i18n";

function memoryStorage(entries: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (key) => map.get(key) ?? null,
    key: (index) => [...map.keys()][index] ?? null,
    removeItem: (key) => void map.delete(key),
    setItem: (key, value) => void map.set(key, String(value)),
  };
}

const brokenStorage = {
  getItem() {
    throw new Error("denied");
  },
  setItem() {
    throw new Error("denied");
  },
} as unknown as Storage;

function leafKeys(node: unknown, prefix = ""): string[] {
  return Object.entries(node as Record<string, unknown>).flatMap(([name, value]) =>
    typeof value === "string" ? [`${prefix}${name}`] : leafKeys(value, `${prefix}${name}.`),
  );
}

describe("dictionaries", () => {
  const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

  it.each([
    ["es", es],
    ["en", en],
  ])("%s has the Portuguese keys with the same placeholders and no blank text", (_code, dictionary) => {
    expect(leafKeys(dictionary)).toEqual(leafKeys(pt));
    for (const key of leafKeys(pt)) {
      const text = translate(_code as "es" | "en", key);
      expect(text.trim(), key).not.toBe("");
      expect(placeholders(text), key).toEqual(placeholders(translate("pt", key)));
    }
  });
});

describe("typed keys", () => {
  it("admit exactly the dictionary's text keys", () => {
    const keys: TranslationKey[] = ["common.loading", "detail.tabs.oem", "accessibility.fontSizeLevel"];
    // A mistyped key and a section name must both fail `npm run typecheck`.
    // @ts-expect-error no dictionary holds this key
    keys.push("common.loadng");
    // @ts-expect-error a section is not a text
    keys.push("detail.tabs");
    expect(keys.slice(0, 3).map((key) => translate("pt", key) !== key)).toEqual([true, true, true]);
  });
});

describe("translate", () => {
  const fixture: Dictionaries = {
    pt: { a: { b: "Olá {{name}}", only: "Só português" }, section: { leaf: "folha" } },
    es: { a: { b: "Hola {{name}}" } },
    en: { a: { b: "Hello {{name}}", only: { nested: "not a text" } } },
  };

  it.each([
    ["es", "a.b", undefined, "Hola {{name}}"],
    ["es", "a.b", { name: "Ana" }, "Hola Ana"],
    ["en", "a.only", undefined, "Só português"],
    ["en", "section", undefined, "section"],
    ["en", "a.b.c", undefined, "a.b.c"],
    ["pt", "missing.key", { x: 1 }, "missing.key"],
    ["pt", "a.b", { name: null }, "Olá "],
    ["pt", "a.b", { other: 1 }, "Olá "],
    ["pt", "a.b", { name: 0 }, "Olá 0"],
    ["pt", "constructor", undefined, "constructor"],
  ] as const)("%s %s with %j", (locale, key, values, expected) => {
    expect(translate(locale, key, values as never, fixture)).toBe(expected);
  });

  it("fills the loading text's placeholders, empty when missing", () => {
    expect(translate("pt", "product.loadingMore", { visible: 24, total: 1200 })).toBe(
      "Carregando mais... (24 de 1200)",
    );
    expect(translate("pt", "product.loadingMore", { visible: 24 })).toBe("Carregando mais... (24 de )");
    expect(translate("en", "product.launchDateUntil", { date: "07/03/2025" })).toBe("Launch: 07/03/2025");
  });
});

describe("numbers and the stored language", () => {
  it.each([
    ["pt", 1234.5, "1.234,5"],
    ["en", 1234.5, "1,234.5"],
    ["es", 1234.5, "1234,5"],
    ["es", 12345.5, "12.345,5"],
  ] as const)("formatNumber(%s, %d) is %s", (locale, value, expected) => {
    expect(formatNumber(locale, value)).toBe(expected);
  });

  it.each([
    [{ [LOCALE_STORAGE_KEY]: "en" }, "en"],
    [{ [LOCALE_STORAGE_KEY]: "es" }, "es"],
    [{ [LOCALE_STORAGE_KEY]: "EN" }, "pt"],
    [{ [LOCALE_STORAGE_KEY]: "fr" }, "pt"],
    [{}, "pt"],
  ])("stored %j reads as %s", (entries, expected) => {
    expect(readStoredLocale(memoryStorage(entries))).toBe(expected);
  });

  it("survives a storage that refuses reads and writes", () => {
    expect(readStoredLocale(brokenStorage)).toBe("pt");
    expect(() => storeLocale("en", brokenStorage)).not.toThrow();
  });
});
