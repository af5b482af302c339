// The product list a screen shows: filtered by the criteria, ranked or sorted.
import type { ProductRecord } from "../records/product";
import type { SearchCriteria, SortField } from "./catalog-filters";
import { facetQuery, hasAnyFacet, hasTextSearch, textQuery, type CategoryIndex } from "./matching";
import { readText } from "../records/read";
import { listCacheReady, listCacheSteps, listColumns, textMatches, textScores } from "./list-cache";
import { sortPositions } from "./sliced-sort";
import { runInSlices, runSteps, type SliceOptions, type Steps } from "./steps";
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

function sortKey(product: ProductRecord, field: SortField): string {
  // The trimmed text the product's index keeps too; read here so that a sorted list
  // does not wait for the indexes.
  return readText(field === "title" ? product.titulo : product.codigo);
}

function sortOrder(products: Products, field: SortField): SortOrder {
  return knownSortOrder(products, field) ?? runSteps(sortOrderSteps(products, field));
}

function knownSortOrder(products: Products, field: SortField): SortOrder | undefined {
  const order = sortOrders.get(products)?.get(field);
  // A list that changed length in place is sorted afresh, like its other caches.
  return order && order.placeOf.length === products.length ? order : undefined;
}

function* sortOrderSteps(products: Products, field: SortField): Steps<SortOrder> {
  const known = knownSortOrder(products, field);
  if (known) return known;
  const compare = field === "title" ? titleCollator.compare : codeCollator.compare;
  const keys = products.map((product) => sortKey(product, field));
  const positionAt = yield* sortPositions(products.length, (a, b) => compare(keys[a], keys[b]) || a - b);
  const placeOf = new Int32Array(products.length);
  for (let place = 0; place < positionAt.length; place++) placeOf[positionAt[place]] = place;
  const order = knownSortOrder(products, field) ?? { placeOf, positionAt };
  let byField = sortOrders.get(products);
  if (!byField) {
    byField = new Map();
    sortOrders.set(products, byField);
  }
  byField.set(field, order);
  return order;
}

const SORTED_FIELDS: readonly SortField[] = ["title", "code"];

/** Everything the searches of a list reuse, built in steps: sort orders first, as a sorted list needs nothing else. */
function* preparationSteps(products: Products): Steps<void> {
  for (const field of SORTED_FIELDS) yield* sortOrderSteps(products, field);
  yield* listCacheSteps(products);
}

/**
 * Builds everything the searches of a list reuse (indexes, joined texts, facet columns,
 * sort orders) at once.
 */
export function prepareSearchIndexes(products: Products): void {
  runSteps(preparationSteps(products));
}

const preparations = new WeakMap<Products, Promise<void>>();

/**
 * prepareSearchIndexes in slices between the page's other tasks, so the screen paints
 * and answers typing while it runs. One preparation per list; asking again joins it.
 */
export function prepareSearchIndexesInSlices(products: Products, options?: SliceOptions): Promise<void> {
  let running = preparations.get(products);
  if (!running) {
    running = runInSlices(preparationSteps(products), options);
    preparations.set(products, running);
  }
  return running;
}

export function searchIndexesReady(products: Products): boolean {
  return listCacheReady(products) && SORTED_FIELDS.every((field) => knownSortOrder(products, field) !== undefined);
}

/** Whether filterAndSort answers the criteria without building anything over the whole list. */
export function answersUnprepared(products: Products, criteria: SearchCriteria, categoryIndex: CategoryIndex): boolean {
  if (searchIndexesReady(products)) return true;
  if (hasTextSearch(textQuery(criteria.globalSearch, criteria.search, criteria.searchMode))) return false;
  if (hasAnyFacet(facetQuery(criteria, categoryIndex))) return false;
  return criteria.sortField === "access" || knownSortOrder(products, criteria.sortField) !== undefined;
}

// Scores and places packed into one number sort as plain numbers, far faster than a
// comparison function. Scores are whole numbers; anything the packing cannot hold
// exactly takes the comparison path.
const PLACE_BITS = 2 ** 21;
const PACKED_SCORE_LIMIT = 2 ** 31;

function packable(score: number): boolean {
  return Number.isInteger(score) && score >= 0 && score < PACKED_SCORE_LIMIT;
}

/** Places (below `placeCount`, each once) of the kept products, best score first, ties by place. */
export function rankByScore(scores: Float64Array, places: Int32Array, placeCount: number): ArrayLike<number> {
  const count = places.length;
  let packs = count < PLACE_BITS;
  for (let i = 0; packs && i < count; i++) packs = packable(scores[i]);
  if (packs && count >= RADIX_MINIMUM) return radixRank(scores, places, placeCount);
  if (packs) {
    const packed = new Float64Array(count);
    for (let i = 0; i < count; i++) packed[i] = scores[i] * PLACE_BITS + places[i];
    packed.sort();
    const ranked = new Int32Array(count);
    for (let i = 0; i < count; i++) ranked[i] = packed[i] % PLACE_BITS;
    return ranked;
  }
  const byRank = Array.from({ length: count }, (_, i) => i);
  byRank.sort((a, b) => {
    const byScore = scores[a] - scores[b];
    if (byScore !== 0 && !Number.isNaN(byScore)) return byScore;
    return places[a] - places[b];
  });
  return byRank.map((i) => places[i]);
}

// Long lists are ranked by counting sorts, which cost a pass per 16 bits of score
// instead of a comparison sort's log n passes.
const RADIX_MINIMUM = 20_000;
const DIGIT_BITS = 16;
const DIGITS = 1 << DIGIT_BITS;

/** rankByScore for long lists whose scores are packable whole numbers. */
function radixRank(scores: Float64Array, places: Int32Array, placeCount: number): Int32Array {
  const count = places.length;
  // The kept products (numbered as in `places`) in place order.
  let order = new Int32Array(count);
  let ascending = true;
  for (let i = 1; ascending && i < count; i++) ascending = places[i - 1] < places[i];
  if (ascending) {
    for (let i = 0; i < count; i++) order[i] = i;
  } else {
    const atPlace = new Int32Array(placeCount);
    for (let i = 0; i < count; i++) atPlace[places[i]] = i + 1;
    let next = 0;
    for (let place = 0; place < placeCount; place++) if (atPlace[place] !== 0) order[next++] = atPlace[place] - 1;
  }
  // Stable counting sorts by the score's low digit, then its high one: ties keep place order.
  let highest = 0;
  for (let i = 0; i < count; i++) highest = Math.max(highest, scores[i]);
  const counts = new Int32Array(DIGITS + 1);
  let sorted = new Int32Array(count);
  for (let shift = 0; shift === 0 || highest >= 2 ** shift; shift += DIGIT_BITS) {
    counts.fill(0);
    for (let i = 0; i < count; i++) counts[((scores[order[i]] >>> shift) & (DIGITS - 1)) + 1]++;
    for (let d = 0; d < DIGITS; d++) counts[d + 1] += counts[d];
    for (let i = 0; i < count; i++) sorted[counts[(scores[order[i]] >>> shift) & (DIGITS - 1)]++] = order[i];
    [order, sorted] = [sorted, order];
  }
  const ranked = new Int32Array(count);
  for (let i = 0; i < count; i++) ranked[i] = places[order[i]];
  return ranked;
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

  const selection = filtering ? listColumns(products).select(facets) : null;
  const texts = searching ? textMatches(products, query) : null;
  const order = sortField === "access" ? null : sortOrder(products, sortField);
  // Typed arrays keep a pass over 100,000 products free of garbage.
  const allKept = new Int32Array(products.length);
  let count = 0;
  for (let position = 0; position < products.length; position++) {
    if (texts && !texts[position]) continue;
    if (selection && !selection.passes(position)) continue;
    allKept[count++] = position;
  }
  const kept = allKept.subarray(0, count);
  // Where each kept product stands when scores tie: its place in the field's order, or
  // its catalogue position.
  const places = order ? kept.map((position) => order.placeOf[position]) : kept;
  const ranked = searching ? rankByScore(textScores(products, query, kept), places, products.length) : order ? places.sort() : places;
  const list: ProductRecord[] = new Array(count);
  for (let i = 0; i < count; i++) list[i] = products[order ? order.positionAt[ranked[i]] : ranked[i]];
  return list;
}
