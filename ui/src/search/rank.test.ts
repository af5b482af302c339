// @vitest-environment node
import { describe, expect, it } from "vitest";
import { rankByScore } from "./filter-and-sort";
import { seededRandom } from "../../tests/support/generate-catalog";

// Long lists take counting sorts, short ones a comparison sort; both must give the order
// of a plain sort by score, then place.
describe("ranking kept products", () => {
  const random = seededRandom(3);
  const cases = [
    { name: "short list, shuffled places", count: 500, placeCount: 800, highest: 3000, shuffled: true },
    { name: "long list, places in order, small scores", count: 30_000, placeCount: 40_000, highest: 200, shuffled: false },
    { name: "long list, shuffled places, scores past 16 bits", count: 30_000, placeCount: 30_000, highest: 3_000_000, shuffled: true },
    { name: "long list, fractional and infinite scores", count: 25_000, placeCount: 25_000, highest: 50, shuffled: true, odd: true },
  ];
  for (const { name, count, placeCount, highest, shuffled, odd } of cases) {
    it(name, () => {
      const all = Array.from({ length: placeCount }, (_, place) => place);
      if (shuffled) {
        for (let i = all.length - 1; i > 0; i--) {
          const j = Math.floor(random() * (i + 1));
          [all[i], all[j]] = [all[j], all[i]];
        }
      }
      const places = Int32Array.from(shuffled ? all.slice(0, count) : all.filter((_, i) => i % 4 !== 1).slice(0, count));
      const scores = Float64Array.from(places, () => Math.floor(random() * highest));
      if (odd) {
        scores[7] = 2.5;
        scores[9] = Infinity;
      }
      const expected = Array.from(places.keys())
        .sort((a, b) => scores[a] - scores[b] || places[a] - places[b])
        .map((i) => places[i]);
      expect(Array.from(rankByScore(scores, places, placeCount))).toEqual(expected);
    });
  }
});
