// Per product list: the products' indexes in list order and the last text-search
// answers. A keystroke then costs one pass over the list, and the top-bar search, which
// changes only on submit, is not matched again while the panel text changes.
import type { ProductRecord } from "../../data/catalog-records";
import { matchesGlobal, matchesPanel, type TextQuery } from "./matching";
import { productIndex, type ProductIndex } from "./product-index";
import { FacetColumns } from "./facet-columns";

type Products = readonly ProductRecord[];

interface ListCache {
  indexes: ProductIndex[];
  columns: FacetColumns | null;
  global: { text: string; matches: Uint8Array } | null;
  panel: { text: string; mode: string; global: string; matches: Uint8Array } | null;
}

const caches = new WeakMap<Products, ListCache>();

function cacheFor(products: Products): ListCache {
  let cache = caches.get(products);
  // Lists are treated as immutable; one that changed length in place starts afresh.
  if (!cache || cache.indexes.length !== products.length) {
    cache = { indexes: products.map(productIndex), columns: null, global: null, panel: null };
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

/** 1 for every product that passes both text searches of the query, else 0. */
export function textMatches(products: Products, query: TextQuery): Uint8Array {
  const cache = cacheFor(products);
  const { indexes } = cache;
  if (!cache.global || cache.global.text !== query.global) {
    const matches = new Uint8Array(indexes.length);
    for (let i = 0; i < indexes.length; i++) {
      matches[i] = !query.global || matchesGlobal(indexes[i], query) ? 1 : 0;
    }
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
  const matches = (narrowing ? panel.matches : cache.global.matches).slice();
  for (let i = 0; i < indexes.length; i++) {
    if (matches[i] && !matchesPanel(indexes[i], query)) matches[i] = 0;
  }
  cache.panel = { text: query.panel, mode: query.mode, global: query.global, matches };
  return matches;
}
