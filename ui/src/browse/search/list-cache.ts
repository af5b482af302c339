// Per product list: the products' indexes in list order and the last text-search
// answers. A keystroke then costs one pass over the list, and the top-bar search, which
// changes only on submit, is not matched again while the panel text changes.
import type { ProductRecord } from "../../data/catalog-records";
import { joinedTextAnswers, matchesPanel, matchesToken, type TextQuery } from "./matching";
import { productIndex, type ProductIndex } from "./product-index";
import { FacetColumns } from "./facet-columns";

type Products = readonly ProductRecord[];

interface ListCache {
  indexes: ProductIndex[];
  columns: FacetColumns | null;
  joined: { sku: JoinedTexts; rest: JoinedTexts } | null;
  global: { text: string; matches: Uint8Array } | null;
  panel: { text: string; mode: string; global: string; matches: Uint8Array } | null;
}

const caches = new WeakMap<Products, ListCache>();

function cacheFor(products: Products): ListCache {
  let cache = caches.get(products);
  // Lists are treated as immutable; one that changed length in place starts afresh.
  if (!cache || cache.indexes.length !== products.length) {
    cache = { indexes: products.map(productIndex), columns: null, joined: null, global: null, panel: null };
    caches.set(products, cache);
  }
  return cache;
}

export function listIndexes(products: Products): ProductIndex[] {
  return cacheFor(products).indexes;
}

export function listColumns(products: Products): FacetColumns {
  const cache = cacheFor(products);
  cache.columns ??= new FacetColumns(cache.indexes);
  return cache.columns;
}

/**
 * One part of every product's texts in one string, NUL between products. One search
 * over it runs at the speed of a plain scan instead of paying a call per product, and
 * a hit names its product through the start offsets.
 */
interface JoinedTexts {
  text: string;
  /** Start of each product's part; the entry after the last is past the end. */
  starts: Int32Array;
}

// Below this many products a loop over the products is as quick and needs no copy.
const JOINED_MINIMUM = 5000;
// A scan reads every text of the list; looking at the candidates one by one reads only
// theirs, which wins once typing has narrowed the list to under half.
const CANDIDATE_SHARE = 2;

type Part = "skuText" | "restText";

function join(indexes: ProductIndex[], part: Part): JoinedTexts {
  const text = indexes.map((index) => index[part]).join("\0");
  const starts = new Int32Array(indexes.length + 1);
  let offset = 0;
  for (let p = 0; p < indexes.length; p++) {
    const index = indexes[p];
    const length = index[part].length;
    starts[p] = offset;
    const normalizedStart = length - index.normalizedText.length;
    // The product's own texts become views of the joined one, so they are held once.
    index[part] = text.slice(offset, offset + length);
    if (part === "restText") index.normalizedText = index.restText.slice(normalizedStart);
    offset += length + 1;
  }
  starts[indexes.length] = offset;
  return { text, starts };
}

function joinedFor(cache: ListCache): { sku: JoinedTexts; rest: JoinedTexts } | null {
  if (cache.indexes.length < JOINED_MINIMUM) return null;
  cache.joined ??= { sku: join(cache.indexes, "skuText"), rest: join(cache.indexes, "restText") };
  return cache.joined;
}

/** Marks in `into` the candidates whose joined part holds the term (which has no NUL). */
function scanJoined(joined: JoinedTexts, term: string, candidates: Uint8Array, into: Uint8Array) {
  const { text, starts } = joined;
  const last = starts.length - 2;
  let product = 0;
  let at = text.indexOf(term, 0);
  while (at >= 0) {
    while (starts[product + 1] <= at) product++;
    if (candidates[product]) into[product] = 1;
    if (product >= last) break;
    at = text.indexOf(term, starts[product + 1]);
  }
}

function countOf(mask: Uint8Array): number {
  let count = 0;
  for (let i = 0; i < mask.length; i++) count += mask[i];
  return count;
}

/** Keeps in `candidates` the products `keeps` accepts, by scan or one by one. */
function narrow(
  cache: ListCache,
  candidates: Uint8Array,
  term: string | null,
  skuOnly: boolean,
  keeps: (index: ProductIndex) => boolean,
): Uint8Array {
  const joined = term !== null ? joinedFor(cache) : null;
  if (joined && countOf(candidates) * CANDIDATE_SHARE > candidates.length) {
    const found = new Uint8Array(candidates.length);
    scanJoined(joined.sku, term!, candidates, found);
    if (!skuOnly) scanJoined(joined.rest, term!, candidates, found);
    return found;
  }
  const { indexes } = cache;
  for (let i = 0; i < indexes.length; i++) if (candidates[i] && !keeps(indexes[i])) candidates[i] = 0;
  return candidates;
}

/** 1 for every product that passes both text searches of the query, else 0. */
export function textMatches(products: Products, query: TextQuery): Uint8Array {
  const cache = cacheFor(products);
  const { indexes } = cache;
  if (!cache.global || cache.global.text !== query.global) {
    let matches: Uint8Array = new Uint8Array(indexes.length).fill(1);
    query.tokens.forEach((token, position) => {
      const plain = token.year === null && joinedTextAnswers(token.text);
      matches = narrow(cache, matches, plain ? token.text : null, false, (index) =>
        matchesToken(index, query, position),
      );
    });
    cache.global = { text: query.global, matches };
    cache.panel = null;
  }
  if (!query.panel) return cache.global.matches;
  const panel = cache.panel;
  if (panel && panel.text === query.panel && panel.mode === query.mode && panel.global === query.global) {
    return panel.matches;
  }
  // Typing on narrows: a text holding the longer term also holds the shorter one, so
  // only the products the shorter term kept need looking at.
  const narrowing =
    panel !== null && panel.mode === query.mode && panel.global === query.global && query.panel.includes(panel.text);
  const candidates = (narrowing ? panel.matches : cache.global.matches).slice();
  const plain = query.mode === "sku" && joinedTextAnswers(query.panel);
  const matches = narrow(cache, candidates, plain ? query.panel : null, true, (index) => matchesPanel(index, query));
  cache.panel = { text: query.panel, mode: query.mode, global: query.global, matches };
  return matches;
}
