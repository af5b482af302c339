// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  buildCategoryIndex,
  facetOptions,
  filterAndSort,
  prepareSearchIndexes,
  prepareSearchIndexesInSlices,
  searchIndexesReady,
} from "./engine";
import type { SearchCriteria } from "./catalog-filters";
import { generateCatalog, generateQueries } from "../../tests/support/generate-catalog";
import { refFacetOptions, refFilterAndSort } from "../../tests/support/reference-engine";

// Long enough for the joined texts and word indexes; copies give fresh product objects,
// whose indexes nothing has built yet.
const long = generateCatalog(6000, 5);
const categoryIndex = buildCategoryIndex(long.categories);
const fresh = () => structuredClone(long.products);
const ids = (list: { id: number }[]) => list.map((product) => product.id);
const queries: SearchCriteria[] = [
  ...generateQueries(long, 60, 13).filter((criteria) => criteria.globalSearch.trim() || criteria.search.trim()).slice(0, 12),
  ...generateQueries(long, 12, 17).map((criteria) => ({ ...criteria, globalSearch: "", search: "" })),
];

function expectReferenceAnswers(products: typeof long.products) {
  for (const criteria of queries) {
    expect(ids(filterAndSort(products, criteria, categoryIndex)), JSON.stringify(criteria)).toEqual(
      ids(refFilterAndSort(products, criteria, long.categories)),
    );
  }
  const criteria = queries[0];
  expect(facetOptions(products, criteria, criteria.globalSearch, long.categories, 2026)).toEqual(
    refFacetOptions(products, criteria, criteria.globalSearch, long.categories, 2026),
  );
}

/**
 * Slices on a clock that moves a millisecond per reading, so each slice is a fixed number
 * of steps; the page's turns are counted, and the one numbered `pauseAt` waits for `resume`.
 */
function slicing(pauseAt = Infinity) {
  let clock = 0;
  let reached: () => void = () => undefined;
  let resume: () => void = () => undefined;
  const paused = new Promise<void>((done) => (reached = done));
  const run = {
    turns: 0,
    paused,
    resume: () => resume(),
    options: {
      sliceMs: 20,
      now: () => clock++,
      nextTask: () => {
        run.turns++;
        if (run.turns !== pauseAt) return new Promise<void>((next) => setImmediate(next));
        reached();
        return new Promise<void>((next) => (resume = next));
      },
    },
  };
  return run;
}

describe("search indexes prepared in slices", () => {
  it("run in many short slices and leave the answers of a preparation at once", { timeout: 120_000 }, async () => {
    const products = fresh();
    const run = slicing();
    const prepared = prepareSearchIndexesInSlices(products, run.options);
    // Asking again joins the running preparation.
    expect(prepareSearchIndexesInSlices(products, run.options)).toBe(prepared);
    expect(searchIndexesReady(products)).toBe(false);
    await prepared;
    expect(searchIndexesReady(products)).toBe(true);
    // At about twenty steps a slice, one per product index alone makes hundreds of slices.
    expect(run.turns).toBeGreaterThan(products.length / 20);
    expectReferenceAnswers(products);

    const atOnce = fresh();
    prepareSearchIndexes(atOnce);
    expect(searchIndexesReady(atOnce)).toBe(true);
  });

  it("answer a search issued at any point of the preparation, which then completes", { timeout: 300_000 }, async () => {
    const measured = slicing();
    await prepareSearchIndexesInSlices(fresh(), measured.options);
    // Points in the sort orders, the product indexes, and the joined texts and words near the end.
    for (const share of [0.05, 0.5, 0.97, 0.995]) {
      const products = fresh();
      const run = slicing(Math.floor(measured.turns * share));
      const prepared = prepareSearchIndexesInSlices(products, run.options);
      await run.paused;
      expect(searchIndexesReady(products), `at ${share}`).toBe(false);
      expectReferenceAnswers(products);
      run.resume();
      await prepared;
      expect(searchIndexesReady(products), `at ${share}`).toBe(true);
      expectReferenceAnswers(products);
    }
  });
});
