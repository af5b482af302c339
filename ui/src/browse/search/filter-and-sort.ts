// The product list a screen shows: filtered by the criteria, ranked or sorted.
import type { ProductRecord } from "../../data/catalog-records";
import type { SearchCriteria, SortField } from "../filters/catalog-filters";
import {
  facetQuery,
  hasAnyFacet,
  hasTextSearch,
  textQuery,
  textScore,
  type CategoryIndex,
} from "./matching";
import type { ProductIndex } from "./product-index";
import { listColumns, listIndexes, textMatches } from "./list-cache";
import { codeCollator, titleCollator } from "./text-forms";

type Products = readonly ProductRecord[];

// Collation is slow next to comparing integers, so each list is put in title and code
// order once; later sorts compare places in that order. Equal texts keep catalogue
// order there, so a place also settles ties.
interface SortOrder {
  /** Place of each product (by list position) in the field's order. */
  placeOf: Int32Array;
  /** List position of the product at each place. */
  positionAt: Int32Array;
}

const sortOrders = new WeakMap<Products, Map<SortField, SortOrder>>();

function sortKey(index: ProductIndex, field: SortField): string {
  return field === "title" ? index.sortTitle : index.sortCode;
}

function sortOrder(products: Products, field: SortField): SortOrder {
  let byField = sortOrders.get(products);
  if (!byField) {
    byField = new Map();
    sortOrders.set(products, byField);
  }
  let order = byField.get(field);
  if (order) return order;
  const compare = field === "title" ? titleCollator.compare : codeCollator.compare;
  const keys = listIndexes(products).map((index) => sortKey(index, field));
  const positions = keys.map((_, position) => position).sort((a, b) => compare(keys[a], keys[b]) || a - b);
  order = { placeOf: new Int32Array(products.length), positionAt: Int32Array.from(positions) };
  positions.forEach((position, place) => (order!.placeOf[position] = place));
  byField.set(field, order);
  return order;
}

// Scores and places packed into one number sort as plain numbers, far faster than a
// comparison function. Scores are whole numbers; anything the packing cannot hold
// exactly takes the comparison path.
const PLACE_BITS = 2 ** 21;
const PACKED_SCORE_LIMIT = 2 ** 31;

function rankByScore(scores: number[], places: Int32Array | number[]): number[] | null {
  if (places.length >= PLACE_BITS) return null;
  const packed = new Float64Array(scores.length);
  for (let i = 0; i < scores.length; i++) {
    const score = scores[i];
    if (!Number.isInteger(score) || score < 0 || score >= PACKED_SCORE_LIMIT) return null;
    packed[i] = score * PLACE_BITS + places[i];
  }
  packed.sort();
  return Array.from(packed, (key) => key % PLACE_BITS);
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
  const selection = filtering ? listColumns(products).select(facets) : null;
  const texts = searching ? textMatches(products, query) : null;
  const kept: number[] = [];
  const scores: number[] = [];
  for (let position = 0; position < products.length; position++) {
    if (texts && !texts[position]) continue;
    const index = indexes[position];
    if (selection && !selection.passes(position)) continue;
    kept.push(position);
    if (searching) scores.push(textScore(index, query));
  }

  const order = sortField === "access" ? null : sortOrder(products, sortField);
  // Where each kept product stands when scores tie: its place in the field's order,
  // or its catalogue position.
  const places = order ? kept.map((position) => order.placeOf[position]) : kept;
  const toProduct = (place: number) => products[order ? order.positionAt[place] : place];
  if (searching) {
    const packed = rankByScore(scores, places);
    if (packed) return packed.map(toProduct);
    const ranked = kept.map((_, i) => i);
    ranked.sort((a, b) => {
      const byScore = scores[a] - scores[b];
      if (byScore !== 0 && !Number.isNaN(byScore)) return byScore;
      return places[a] - places[b];
    });
    return ranked.map((i) => toProduct(places[i]));
  }
  if (!order) return kept.map(toProduct);
  return Array.from(Int32Array.from(places).sort(), toProduct);
}
