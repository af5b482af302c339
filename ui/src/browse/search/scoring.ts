// How well a text answers a query term: lower is better, null when it does not.
import type { ProductIndex } from "./product-index";

/** Scores of a text (in lower form) holding the term t; null when it does not. */
export function termScore(text: string, term: string): number | null {
  if (!text) return null;
  const position = text.indexOf(term);
  if (position < 0) return null;
  if (text.length === term.length) return 0;
  const extra = text.length - term.length;
  if (position === 0) return 10 + extra;
  return 100 + position + 2 * extra;
}

/** The best score over a list of texts, or Infinity when none holds the term. */
export function bestScore(texts: readonly string[], term: string): number {
  let best = Infinity;
  for (const text of texts) {
    // A longer text scores at least 10 plus the extra length: no need to search it
    // when that cannot beat what is already found (long descriptions, mostly).
    if (text.length > term.length && best <= 10 + text.length - term.length) continue;
    const score = termScore(text, term);
    if (score !== null && score < best) best = score;
  }
  return best;
}

/** What one top-bar token is worth for a product; 10000 when nothing scores it. */
export function globalTokenScore(index: ProductIndex, token: string, codeQuery: boolean): number {
  // Each later source starts at a higher base, so once a score is below that base the
  // later sources cannot improve on it.
  let best = bestScore(index.codeScores, token);
  if (best < 1000) return best;
  best = Math.min(best, 1000 + bestScore(index.titles, token));
  if (best < 2000) return best;
  if (!codeQuery) {
    const inApplications = index.applicationText.indexOf(token);
    if (inApplications >= 0) best = Math.min(best, 2000 + inApplications);
    const inProduct = index.productText.indexOf(token);
    if (inProduct >= 0) best = Math.min(best, 2500 + inProduct);
  }
  return best === Infinity ? 10000 : best;
}
