// The text forms every comparison of the search engine is made in.

import { lowerPt } from "../records/read";

const LOCALE = "pt-BR";

/** pt-BR collation for titles and option lists. */
export const titleCollator = new Intl.Collator(LOCALE);
/** pt-BR collation that reads digit runs as numbers, so A2 sorts before A10. */
export const codeCollator = new Intl.Collator(LOCALE, { numeric: true });

/** Plain lower-casing: the form every substring test runs in. */
export function lowerForm(text: string): string {
  return text.toLowerCase();
}

const COMBINING_MARKS = /[\u0300-\u036f]/g;

/** pt-BR lower-casing without accents, so "Ação" and "acao" meet. */
export function tokenNormalForm(text: string): string {
  return lowerPt(text).normalize("NFD").replace(COMBINING_MARKS, "").trim();
}

const ZERO_WIDTH = /[\u200b\u200c\u200d\ufeff]/g;
const WHITE_RUNS = /\s+/g;

/**
 * The form option values are kept and compared in: composed, without invisible
 * characters, single blanks. Empty means no value.
 */
export function cleanForm(text: string): string {
  if (!text) return "";
  return text
    .normalize("NFC")
    .replace(ZERO_WIDTH, "")
    .replace(/\u00a0/g, " ")
    .replace(WHITE_RUNS, " ")
    .trim();
}

/** Equal when both have a clean form and those agree ignoring pt-BR letter case. */
export function looseEqual(a: string, b: string): boolean {
  const left = cleanForm(a);
  if (!left) return false;
  const right = cleanForm(b);
  if (!right) return false;
  return left === right || lowerPt(left) === lowerPt(right);
}

const TAG = /<[^>]*>/g;
const NEEDS_CLEANING = /<|\s\s|[^\S ]/;

/** A record text as the indexes take it: tags become blanks, white space collapses. */
export function stripMarkup(text: string): string {
  // Most record texts hold neither markup nor odd blanks; they need no new string.
  if (!NEEDS_CLEANING.test(text)) return text.trim();
  return text.replace(TAG, " ").replace(WHITE_RUNS, " ").trim();
}

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder();

/**
 * The same text in the engine's compact (one byte per character) representation when
 * it allows one. Decomposing and stripping marks leaves a two-byte string behind even
 * when every character fits a byte, which doubles the memory of the largest index.
 */
export function compactText(text: string): string {
  return /[^\x00-\xff]/.test(text) ? text : utf8Decoder.decode(utf8Encoder.encode(text));
}
