// The product list a screen shows: filtered by the criteria, ranked or sorted.
import type { ProductRecord } from "../../data/catalog-records";
import type { SearchCriteria, SortField } from "../filters/catalog-filters";
import {
  facetQuery,
  hasAnyFacet,
  hasTextSearch,
  matchesFacets,
  textQuery,
  textScore,
  type CategoryIndex,
} from "./matching";
import type { ProductIndex } from "./product-index";
import { listIndexes, textMatches } from "./list-cache";
import { codeCollator, titleCollator } from "./text-forms";

type Products = readonly ProductRecord[];

// Collation is slow next to comparing integers, so each list is put in title and code
// order once and later sorts compare those ranks. Equal texts share a rank.
const sortRanks = new WeakMap<Products, Map<SortField, Int32Array>>();

function sortKey(index: ProductIndex, field: SortField): string {
  return field === "title" ? index.sortTitle : index.sortCode;
}

function ranksFor(products: Products, field: SortField): Int32Array {
  let byField = sortRanks.get(products);
  if (!byField) {
    byField = new Map();
    sortRanks.set(products, byField);
  }
  let ranks = byField.get(field);
  if (ranks) return ranks;
  const compare = field === "title" ? titleCollator.compare : codeCollator.compare;
  const keys = listIndexes(products).map((index) => sortKey(index, field));
  const order = keys.map((_, position) => position).sort((a, b) => compare(keys[a], keys[b]));
  ranks = new Int32Array(products.length);
  let rank = 0;
  for (let i = 0; i < order.length; i++) {
    if (i > 0 && compare(keys[order[i - 1]], keys[order[i]]) !== 0) rank = i;
    ranks[order[i]] = rank;
  }
  byField.set(field, ranks);
  return ranks;
}

/**
 * The products that pass every search and facet of the criteria: ranked by relevance
 * while a text search is applied, else in the chosen sort order. Ties keep catalogue
 * order. Without anything to do the list itself comes back.
 */
export function filterAndSort(
  products: Products,
  criteria: SearchCriteria,
  categoryIndex: CategoryIndex,
): ProductRecord[] {
  const query = textQuery(criteria.globalSearch, criteria.search, criteria.searchMode);
  const facets = facetQuery(criteria, categoryIndex);
  const searching = hasTextSearch(query);
  const filtering = hasAnyFacet(facets);
  const sortField = criteria.sortField;
  if (!searching && !filtering && sortField === "access") return products as ProductRecord[];

  const indexes = listIndexes(products);
  const texts = searching ? textMatches(products, query) : null;
  const kept: number[] = [];
  const scores: number[] = [];
  for (let position = 0; position < products.length; position++) {
    if (texts && !texts[position]) continue;
    const index = indexes[position];
    if (filtering && !matchesFacets(index, facets)) continue;
    kept.push(position);
    if (searching) scores.push(textScore(index, query));
  }

  const ranks = sortField === "access" ? null : ranksFor(products, sortField);
  if (searching) {
    const order = kept.map((_, i) => i);
    order.sort((a, b) => {
      const byScore = scores[a] - scores[b];
      if (byScore !== 0 && !Number.isNaN(byScore)) return byScore;
      if (ranks) {
        const byRank = ranks[kept[a]] - ranks[kept[b]];
        if (byRank !== 0) return byRank;
      }
      return kept[a] - kept[b];
    });
    return order.map((i) => products[kept[i]]);
  }
  if (ranks) kept.sort((a, b) => ranks[a] - ranks[b] || a - b);
  return kept.map((position) => products[position]);
}
