// Splitting the top-bar search into the tokens every product must match.
import { tokenNormalForm } from "./text-forms";

const STOP_WORDS = new Set(["do", "de", "da", "para", "ate", "seu", "sua", "e", "o"]);

// Shop-floor spellings of the same part; the replaced form is the only one searched.
const SYNONYMS = new Map([
  ["coxim", "suporte"],
  ["coxin", "suporte"],
]);

export enum Synonyms {
  Replace,
  Keep,
}

export function tokenize(text: string, synonyms: Synonyms = Synonyms.Replace): string[] {
  const tokens: string[] = [];
  const trimmed = text.toLowerCase().trim();
  if (!trimmed) return tokens;
  for (const piece of trimmed.split(/\s+/)) {
    let token = tokenNormalForm(piece);
    if (!token || STOP_WORDS.has(token)) continue;
    if (synonyms === Synonyms.Replace) token = SYNONYMS.get(token) ?? token;
    if (!tokens.includes(token)) tokens.push(token);
  }
  return tokens;
}

/** Four digits from 1900 to 2100: matched against application years only. */
export function isYearToken(token: string): boolean {
  if (!/^[0-9]{4}$/.test(token)) return false;
  const year = Number(token);
  return year >= 1900 && year <= 2100;
}

const CODE_LIKE = /^[\p{L}0-9][\p{L}0-9._/-]*$/u;

/** Looks like a part number: letters, digits and . _ / - with at least one digit. */
export function isCodeLike(token: string): boolean {
  return CODE_LIKE.test(token) && /[0-9]/.test(token);
}

/** A single code-like token searches codes and titles only. */
export function isCodeQuery(tokens: readonly string[]): boolean {
  return tokens.length === 1 && isCodeLike(tokens[0]);
}
