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

/** The least score a text of this length can reach for the term; Infinity when it cannot hold it. */
export function scoreFloor(textLength: number, termLength: number): number {
  if (textLength < termLength) return Infinity;
  return textLength === termLength ? 0 : 10 + textLength - termLength;
}

/** The best score over a list of texts shortest first, or Infinity when none holds the term. */
export function bestScore(texts: readonly string[], term: string): number {
  let best = Infinity;
  for (const text of texts) {
    // A longer text scores at least 10 plus the extra length, and every text after
    // this one is at least as long: once that cannot beat what is found, stop.
    const floor = scoreFloor(text.length, term.length);
    if (floor === Infinity) continue;
    if (floor >= best) break;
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
  if (best >= 1000) best = Math.min(best, 1000 + bestScore(index.titles, token));
  return tokenScoreBeyondTitles(index, token, codeQuery, best);
}

/**
 * A token's score given the best of its code and title scores: the application and
 * product texts may still beat a miss there, unless the query is a code query.
 */
export function tokenScoreBeyondTitles(index: ProductIndex, token: string, codeQuery: boolean, best: number): number {
  if (best >= 2000 && !codeQuery) {
    const inApplications = index.applicationText.indexOf(token);
    if (inApplications >= 0) best = Math.min(best, 2000 + inApplications);
    // The product text scores from 2500 on: only worth reading while nothing beats that.
    if (best > 2500) {
      const inProduct = index.productText.indexOf(token);
      if (inProduct >= 0) best = Math.min(best, 2500 + inProduct);
    }
  }
  return best === Infinity ? 10000 : best;
}
