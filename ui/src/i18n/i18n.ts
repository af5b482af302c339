// Dictionary lookup, placeholders, number formats and the stored language choice.
// React-free so every module (and the PDF writer) can use it.
import { pageStorage, readStored, writeStored } from "../host/local-storage";
import { en } from "./dictionaries/en";
import { es } from "./dictionaries/es";
import { pt, type Dictionary } from "./dictionaries/pt";

export type Locale = "pt" | "es" | "en";

export interface LanguageInfo {
  code: Locale;
  /** Name shown in the language selector, in the language itself. */
  name: string;
  numberFormat: string;
  documentLanguage: string;
}

/** In the order of the language selector. */
export const LANGUAGES: readonly LanguageInfo[] = [
  { code: "pt", name: "Português", numberFormat: "pt-BR", documentLanguage: "pt-BR" },
  { code: "es", name: "Español", numberFormat: "es-ES", documentLanguage: "es" },
  { code: "en", name: "English", numberFormat: "en-US", documentLanguage: "en" },
];

export const DEFAULT_LOCALE: Locale = "pt";
export const LOCALE_STORAGE_KEY = "zelvo-desktop-locale";

export type Dictionaries = Record<Locale, unknown>;

export const DICTIONARIES: Record<Locale, Dictionary> = { pt, es, en };

export type TranslationValues = Record<string, unknown>;

type KeysOf<T, Prefix extends string = ""> = {
  [K in keyof T & string]: T[K] extends string ? `${Prefix}${K}` : KeysOf<T[K], `${Prefix}${K}.`>;
}[keyof T & string];

/** Every dotted key the dictionaries hold, so a mistyped key fails the type check. */
export type TranslationKey = KeysOf<Dictionary>;

export function isLocale(value: unknown): value is Locale {
  return value === "pt" || value === "es" || value === "en";
}

export function languageInfo(locale: Locale): LanguageInfo {
  return LANGUAGES.find((language) => language.code === locale) ?? LANGUAGES[0];
}

/** The stored language; anything but the three codes, or unreadable storage, gives "pt". */
export function readStoredLocale(storage: Storage | null = pageStorage()): Locale {
  const stored = readStored(LOCALE_STORAGE_KEY, storage);
  return isLocale(stored) ? stored : DEFAULT_LOCALE;
}

/** Remembers the choice; a storage that refuses leaves it for this window only. */
export function storeLocale(locale: Locale, storage: Storage | null = pageStorage()): void {
  writeStored(LOCALE_STORAGE_KEY, locale, storage);
}

function walk(dictionary: unknown, key: string): string | undefined {
  let node: unknown = dictionary;
  for (const piece of key.split(".")) {
    if (node === null || typeof node !== "object" || !Object.hasOwn(node, piece)) return undefined;
    node = (node as Record<string, unknown>)[piece];
  }
  return typeof node === "string" ? node : undefined;
}

/** Replaces {{name}} placeholders; a missing or null value becomes the empty text. */
export function fillPlaceholders(text: string, values: TranslationValues): string {
  return text.replace(/\{\{(\w+)\}\}/g, (_match, name: string) => {
    const value = Object.hasOwn(values, name) ? values[name] : undefined;
    return value === undefined || value === null ? "" : String(value);
  });
}

/**
 * The text for a key in the chosen language, else in Portuguese, else the key itself.
 * Without values the text comes back with its placeholders untouched.
 */
export function translate(
  locale: Locale,
  key: string,
  values?: TranslationValues,
  dictionaries: Dictionaries = DICTIONARIES,
): string {
  const text = walk(dictionaries[locale], key) ?? walk(dictionaries.pt, key) ?? key;
  return values ? fillPlaceholders(text, values) : text;
}

const numberFormats = new Map<Locale, Intl.NumberFormat>();

export function formatNumber(locale: Locale, value: number): string {
  let format = numberFormats.get(locale);
  if (!format) {
    format = new Intl.NumberFormat(languageInfo(locale).numberFormat);
    numberFormats.set(locale, format);
  }
  return format.format(value);
}
