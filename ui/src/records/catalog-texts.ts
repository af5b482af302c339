// The catalogue's own texts in the chosen language. The server sends Portuguese with
// optional translation blocks per product; these rules pick what a screen shows.
import type { Locale } from "../i18n/i18n";
import { categoryId, type CategoryNode } from "./categories";
import { productCategoryIds, productCategoryNames, type ProductRecord, type TranslatedCategory, type TranslationBlock } from "./product";
import { optionalText, readList, readText, upperPt } from "./read";

export type TranslationBlockName = "portuguese" | "english" | "spanish";

export const TRANSLATION_BLOCK: Record<Locale, TranslationBlockName> = {
  pt: "portuguese",
  en: "english",
  es: "spanish",
};

export function translationBlock(product: ProductRecord, locale: Locale): TranslationBlock | null {
  const translations = product.traducoes;
  if (!translations || typeof translations !== "object") return null;
  const block = translations[TRANSLATION_BLOCK[locale]];
  return block && typeof block === "object" && !Array.isArray(block) ? block : null;
}

function translatedCategories(block: TranslationBlock | null): TranslatedCategory[] {
  return readList<TranslatedCategory>(block?.categorias).filter(
    (entry) => entry !== null && typeof entry === "object",
  );
}

/** Category names of a product in the chosen language, in the product's own order. */
export function localizedCategories(product: ProductRecord, locale: Locale): string[] {
  const portuguese = productCategoryNames(product);
  if (locale === "pt") return portuguese;
  const translated = translatedCategories(translationBlock(product, locale));
  if (translated.length === 0) return portuguese;
  const ids = productCategoryIds(product);
  if (ids.length > 0) {
    return ids
      .map((id, position) => {
        const match = translated.find((entry) => readText(entry.id_categoria) === id);
        return optionalText(match?.nome) ?? portuguese[position] ?? "";
      })
      .filter((name) => name !== "");
  }
  return translated.map((entry) => readText(entry.nome)).filter((name) => name !== "");
}

export function localizedPrimaryCategory(product: ProductRecord, locale: Locale): string | null {
  return localizedCategories(product, locale)[0] ?? productCategoryNames(product)[0] ?? null;
}

function portugueseTitle(product: ProductRecord): string {
  return optionalText(product.titulo) ?? optionalText(translationBlock(product, "pt")?.titulo) ?? "";
}

export function localizedTitle(product: ProductRecord, locale: Locale): string {
  if (locale === "pt") return portugueseTitle(product);
  return (
    optionalText(translationBlock(product, locale)?.titulo) ??
    localizedPrimaryCategory(product, locale) ??
    productCategoryNames(product)[0] ??
    portugueseTitle(product)
  );
}

/** Display title: the localised title, trimmed and upper-cased. */
export function displayTitle(product: ProductRecord, locale: Locale): string {
  return upperPt(localizedTitle(product, locale).trim());
}

function portugueseDescription(product: ProductRecord): string | null {
  return optionalText(product.texto) ?? optionalText(translationBlock(product, "pt")?.descricao);
}

/** The description (HTML) in the chosen language, or null when the product has none. */
export function localizedDescription(product: ProductRecord, locale: Locale): string | null {
  if (locale === "pt") return portugueseDescription(product);
  return optionalText(translationBlock(product, locale)?.descricao) ?? portugueseDescription(product);
}

export function categoryTrail(product: ProductRecord, locale: Locale): string {
  return upperPt(localizedCategories(product, locale).join(" / "));
}

export function hasDescription(product: ProductRecord): boolean {
  if (portugueseDescription(product) !== null) return true;
  return (["pt", "en", "es"] as const).some(
    (locale) => optionalText(translationBlock(product, locale)?.descricao) !== null,
  );
}

/** Texts of every translation block for the search: titles, descriptions, category names and slugs. */
export function translationSearchTexts(product: ProductRecord): string[] {
  const translations = product.traducoes;
  if (!translations || typeof translations !== "object") return [];
  const texts: string[] = [];
  for (const block of Object.values(translations)) {
    if (!block || typeof block !== "object" || Array.isArray(block)) continue;
    const entry = block as TranslationBlock;
    for (const text of [entry.titulo, entry.descricao]) {
      const value = optionalText(text);
      if (value !== null) texts.push(value);
    }
    for (const category of translatedCategories(entry)) {
      for (const text of [category.nome, category.slug]) {
        const value = optionalText(text);
        if (value !== null) texts.push(value);
      }
    }
  }
  return texts;
}

/** Category names that the products' translation blocks give, by id; later products win. */
export function translatedCategoryNames(products: ProductRecord[], locale: Locale): Map<string, string> {
  const names = new Map<string, string>();
  if (locale === "pt") return names;
  for (const product of products) {
    for (const entry of translatedCategories(translationBlock(product, locale))) {
      const id = readText(entry.id_categoria);
      const name = optionalText(entry.nome);
      if (id !== "" && name !== null) names.set(id, name);
    }
  }
  return names;
}

/** A category tree node's name in the chosen language. */
export function categoryNodeName(node: CategoryNode, locale: Locale, fromProducts: Map<string, string>): string {
  const portuguese = readText(node.categoria);
  if (locale === "pt") return portuguese;
  const own = node.traducoes?.[TRANSLATION_BLOCK[locale]];
  const ownName = own && typeof own === "object" ? optionalText(own.nome) ?? optionalText(own.categoria) : null;
  return ownName ?? fromProducts.get(categoryId(node)) ?? portuguese;
}

