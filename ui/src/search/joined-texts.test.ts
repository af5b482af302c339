// @vitest-environment node
import { describe, expect, it } from "vitest";
import { findInWords, indexWords, joinTexts, scanJoined, scoreJoined } from "./joined-texts";
import { termScore } from "./scoring";
import { seededRandom } from "../../tests/support/generate-catalog";

// Short texts over a tiny alphabet, so that terms occur often, more than once per text,
// at the start, in the middle and as the whole text; some products have no texts.
function generateLists(seed: number, count: number): string[][] {
  const random = seededRandom(seed);
  // Blanks of every kind the word split knows, beside letters it must not split at.
  const letters = "ab a-\u00a0\u2003\ufeff\té\u200b";
  const text = () =>
    Array.from({ length: Math.floor(random() * 14) }, () => letters[Math.floor(random() * letters.length)]).join("");
  return Array.from({ length: count }, () => Array.from({ length: Math.floor(random() * 5) }, text));
}

const lists = generateLists(7, 400);
const terms = ["a", "b", "ab", "ba", "aa", "a-", "-a", "b a", "aba", "bab", "abab", "x", "é", "aé", "a\u200bb", "a\u00a0b"];
// Every other product is wanted, and a stretch of them is not.
const wanted = Uint8Array.from(lists, (_, p) => (p % 2 === 0 && (p < 100 || p > 180) ? 1 : 0));

const bestOf = (texts: string[], term: string) =>
  Math.min(Infinity, ...texts.map((text) => termScore(text, term) ?? Infinity));

describe("searches along joined texts", () => {
  const joined = joinTexts(lists, (texts) => texts);

  it("scores every wanted product with its best text and leaves the others alone", () => {
    for (const term of terms) {
      for (const base of [0, 1000]) {
        const best = new Float64Array(lists.length).fill(Infinity);
        best[4] = 1050; // an earlier, better score stays
        scoreJoined(joined, term, wanted, best, base);
        const expected = lists.map((texts, p) => {
          const found = wanted[p] ? base + bestOf(texts, term) : Infinity;
          return p === 4 ? Math.min(1050, found) : found;
        });
        expect(Array.from(best), `${term} from ${base}`).toEqual(expected);
      }
    }
  });

  it("finds the open products holding a term by scan and by word index alike", () => {
    const words = indexWords(joined);
    for (const term of terms) {
      const expected = lists.map((texts, p) => (wanted[p] && texts.some((text) => text.includes(term)) ? 1 : 0));
      const scanned = new Uint8Array(lists.length);
      const open = wanted.slice();
      scanJoined(joined, term, open, scanned);
      expect(Array.from(scanned), `scan ${term}`).toEqual(expected);
      // Found products are closed; the others stay open.
      expect(Array.from(open), `scan ${term}`).toEqual(Array.from(wanted, (w, p) => (w && !expected[p] ? 1 : 0)));
      if (/\s/.test(term)) continue;
      const indexed = new Uint8Array(lists.length);
      findInWords(words, term, wanted.slice(), indexed);
      expect(Array.from(indexed), `words ${term}`).toEqual(expected);
    }
  });
});
