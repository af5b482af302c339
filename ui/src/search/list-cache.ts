// Per product list: the products' indexes in list order and the last text-search
// answers. A keystroke then costs one pass over the list, and the top-bar search, which
// changes only on submit, is neither matched nor scored again while the panel text or
// the facets change.
import type { ProductRecord } from "../records/product";
import { joinedTextAnswers, matchesPanel, matchesToken, panelScore, type TextQuery } from "./matching";
import { productIndex, type ProductIndex } from "./product-index";
import { FacetColumns, Parts } from "./facet-columns";
import type { WantedYear } from "./year-rule";
import { globalTokenScore, tokenScoreBeyondTitles } from "./scoring";
import { runSteps, type Steps } from "./steps";
import {
  findInWords,
  indexWordsSteps,
  joinTextsSteps,
  productPart,
  scanJoined,
  scoreJoined,
  textAt,
  wordsAnswer,
  type JoinedTexts,
  type WordIndex,
} from "./joined-texts";

type Products = readonly ProductRecord[];

interface ListCache {
  indexes: ProductIndex[];
  columns: FacetColumns | null;
  joined: JoinedParts | null;
  words: { sku: WordIndex; rest: WordIndex } | null;
  /** The top-bar search's answer; its scores are worked out when first asked for. */
  global: { text: string; matches: Uint8Array; scores: Float64Array | null } | null;
  panel: { text: string; mode: string; global: string; matches: Uint8Array } | null;
}

const caches = new WeakMap<Products, ListCache>();

/** The list's cache, if it was made for the list as it is now. */
function currentCache(products: Products): ListCache | undefined {
  const cache = caches.get(products);
  // Lists are treated as immutable; one that changed length in place starts afresh.
  return cache && cache.indexes.length === products.length ? cache : undefined;
}

function* cacheSteps(products: Products): Steps<ListCache> {
  const known = currentCache(products);
  if (known) return known;
  // A product's index is the costly part of a preparation: a step of its own.
  const indexes: ProductIndex[] = new Array(products.length);
  for (let p = 0; p < products.length; p++) {
    indexes[p] = productIndex(products[p]);
    yield;
  }
  // A search that could not wait may have made the cache meanwhile.
  const made = currentCache(products);
  if (made) return made;
  const cache: ListCache = { indexes, columns: null, joined: null, words: null, global: null, panel: null };
  caches.set(products, cache);
  return cache;
}

function cacheFor(products: Products): ListCache {
  return currentCache(products) ?? runSteps(cacheSteps(products));
}

/** Builds, in steps, what the text searches and facets of a list reuse: indexes, joined texts, words, columns. */
export function* listCacheSteps(products: Products): Steps<void> {
  const cache = yield* cacheSteps(products);
  const joined = yield* joinedSteps(cache);
  if (joined) yield* wordsSteps(cache, joined);
  cache.columns ??= yield* FacetColumns.build(cache.indexes);
}

/** Whether the list's cache holds everything listCacheSteps builds. */
export function listCacheReady(products: Products): boolean {
  const cache = currentCache(products);
  if (!cache || !cache.columns) return false;
  return cache.indexes.length < JOINED_MINIMUM || (cache.joined !== null && cache.words !== null);
}

export function listIndexes(products: Products): ProductIndex[] {
  return cacheFor(products).indexes;
}

export function listColumns(products: Products): FacetColumns {
  return columnsOf(cacheFor(products));
}

function columnsOf(cache: ListCache): FacetColumns {
  cache.columns ??= runSteps(FacetColumns.build(cache.indexes));
  return cache.columns;
}

/** Keeps the candidates having an application whose years cover the wanted year. */
function keepYear(cache: ListCache, candidates: Uint8Array, year: WantedYear): Uint8Array {
  // The facet columns hold every application's years reading as a small number, and
  // each reading is compared with the year once.
  const selection = columnsOf(cache).select({ categories: null, brand: null, maker: null, model: null, year });
  for (let p = 0; p < candidates.length; p++) {
    if (candidates[p] && !selection.hasApplication(p, Parts.Year)) candidates[p] = 0;
  }
  return candidates;
}

interface JoinedParts {
  /** `codigo` alone: small, so a term most codes hold is answered without the long texts. */
  code: JoinedTexts;
  /** Code and titles: all the panel's SKU mode reads, and what titles score against. */
  sku: JoinedTexts;
  /** The other code texts and the normalised text: the rest of what a top-bar token matches. */
  rest: JoinedTexts;
  /** The texts a code scores against. */
  codeScores: JoinedTexts;
}

// Below this many products a loop over the products is as quick and needs no copy.
const JOINED_MINIMUM = 5000;
// A scan reads every text of the list; looking at the candidates one by one reads only
// theirs, which wins once typing has narrowed the list to under half.
const CANDIDATE_SHARE = 2;

function joinedFor(cache: ListCache): JoinedParts | null {
  return cache.joined ?? runSteps(joinedSteps(cache));
}

// The pass that swaps the products' texts for views pauses once per this many products.
const VIEWS_PER_STEP = 256;

function* joinedSteps(cache: ListCache): Steps<JoinedParts | null> {
  if (cache.indexes.length < JOINED_MINIMUM) return null;
  if (cache.joined) return cache.joined;
  const { indexes } = cache;
  const code = yield* joinTextsSteps(indexes, (index) => [index.code]);
  const sku = yield* joinTextsSteps(indexes, (index) => [index.code, ...index.titles]);
  const rest = yield* joinTextsSteps(indexes, (index) => [...index.codeMatches, index.normalizedText]);
  const codeScores = yield* joinTextsSteps(indexes, (index) => index.codeScores);
  if (cache.joined) return cache.joined;
  const joined = { code, sku, rest, codeScores };
  // Set before the views: every text of the views equals the one it replaces, so a
  // search between two steps reads the same texts either way.
  cache.joined = joined;
  // The products' own texts become views of the joined ones, so they are held once.
  for (let p = 0; p < indexes.length; p++) {
    const index = indexes[p];
    index.skuText = productPart(sku, p);
    index.restText = productPart(rest, p);
    index.normalizedText = textAt(rest, rest.firstText[p + 1] - 1);
    index.titles = index.titles.map((_, i) => textAt(sku, sku.firstText[p] + 1 + i));
    index.codeScores = index.codeScores.map((_, i) => textAt(codeScores, codeScores.firstText[p] + i));
    if (p % VIEWS_PER_STEP === 0) yield;
  }
  return joined;
}

function countOf(mask: Uint8Array): number {
  let count = 0;
  for (let i = 0; i < mask.length; i++) count += mask[i];
  return count;
}

// Terms this short are held by most words; a scan finds them early in most texts.
const WORD_INDEX_MINIMUM = 3;
// Fewer candidates than this are looked at one by one even when the words could answer.
const INDEXED_MINIMUM = 2000;

/** Whether the word indexes look the term up (rather than a scan). */
function byWords(term: string): boolean {
  return term.length >= WORD_INDEX_MINIMUM && wordsAnswer(term);
}

function wordsFor(cache: ListCache, joined: JoinedParts): { sku: WordIndex; rest: WordIndex } {
  return cache.words ?? runSteps(wordsSteps(cache, joined));
}

function* wordsSteps(cache: ListCache, joined: JoinedParts): Steps<{ sku: WordIndex; rest: WordIndex }> {
  if (cache.words) return cache.words;
  const sku = yield* indexWordsSteps(joined.sku);
  const rest = yield* indexWordsSteps(joined.rest);
  cache.words ??= { sku, rest };
  return cache.words;
}

/** Marks the open products whose texts of one part hold the term, by word index or scan. */
function findIn(cache: ListCache, part: "sku" | "rest", term: string, open: Uint8Array, found: Uint8Array): void {
  const joined = cache.joined!;
  if (byWords(term)) findInWords(wordsFor(cache, joined)[part], term, open, found);
  else scanJoined(joined[part], term, open, found);
}

/** Keeps in `candidates` the products `keeps` accepts: through the joined texts, or one by one. */
function narrow(
  cache: ListCache,
  candidates: Uint8Array,
  term: string | null,
  skuOnly: boolean,
  keeps: (index: ProductIndex) => boolean,
): Uint8Array {
  const joined = term !== null ? joinedFor(cache) : null;
  const count = joined ? countOf(candidates) : 0;
  // A term the word indexes answer costs little to look up whatever the candidates.
  const indexed = count >= INDEXED_MINIMUM && byWords(term!);
  if (joined && (count * CANDIDATE_SHARE > candidates.length || indexed)) {
    const found = new Uint8Array(candidates.length);
    // `candidates` is a copy of an earlier answer; it is used up as products are found.
    scanJoined(joined.code, term!, candidates, found);
    findIn(cache, "sku", term!, candidates, found);
    if (!skuOnly) findIn(cache, "rest", term!, candidates, found);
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
      if (token.year) {
        matches = keepYear(cache, matches, token.year);
        return;
      }
      const plain = joinedTextAnswers(token.text);
      matches = narrow(cache, matches, plain ? token.text : null, false, (index) =>
        matchesToken(index, query, position),
      );
    });
    cache.global = { text: query.global, matches, scores: null };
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

/** Whether a term can be scored by a scan of the joined texts. */
function scannable(term: string): boolean {
  return !term.includes("\0");
}

/** The wanted products whose best score is not yet below `limit`. */
function unscoredBelow(wanted: Uint8Array, best: Float64Array, limit: number): Uint8Array {
  const still = new Uint8Array(wanted.length);
  for (let p = 0; p < still.length; p++) still[p] = wanted[p] && best[p] >= limit ? 1 : 0;
  return still;
}

/**
 * The top-bar search's part of the score of every product it keeps (0 for the others),
 * worked out once per applied search.
 */
function globalScores(cache: ListCache, query: TextQuery): Float64Array {
  const global = cache.global!;
  if (global.scores) return global.scores;
  const { indexes } = cache;
  const { matches } = global;
  const scores = new Float64Array(indexes.length);
  const joined = joinedFor(cache);
  const broad = joined !== null && countOf(matches) * CANDIDATE_SHARE > matches.length;
  for (const { text: term } of query.tokens) {
    if (broad && scannable(term)) {
      // Codes first; titles only where no code scored below them; then, one product at
      // a time, the few that neither scored.
      const best = new Float64Array(indexes.length).fill(Infinity);
      scoreJoined(joined.codeScores, term, matches, best, 0);
      scoreJoined(joined.sku, term, unscoredBelow(matches, best, 1000), best, 1000);
      for (let p = 0; p < indexes.length; p++) {
        if (matches[p]) scores[p] += tokenScoreBeyondTitles(indexes[p], term, query.codeQuery, best[p]);
      }
    } else {
      for (let p = 0; p < indexes.length; p++) {
        if (matches[p]) scores[p] += globalTokenScore(indexes[p], term, query.codeQuery);
      }
    }
  }
  global.scores = scores;
  return scores;
}

/**
 * Relevance of the products at the given list positions (lower is better), which the
 * query's text searches must keep: textMatches for the same query comes first.
 */
export function textScores(products: Products, query: TextQuery, positions: Int32Array): Float64Array {
  const cache = cacheFor(products);
  const scores = new Float64Array(positions.length);
  if (query.tokens.length > 0) {
    const global = globalScores(cache, query);
    for (let i = 0; i < positions.length; i++) scores[i] = global[positions[i]];
  }
  if (!query.panel) return scores;
  const { indexes } = cache;
  const joined = joinedFor(cache);
  if (joined && query.mode === "sku" && scannable(query.panel) && positions.length * CANDIDATE_SHARE > indexes.length) {
    const wanted = new Uint8Array(indexes.length);
    for (let i = 0; i < positions.length; i++) wanted[positions[i]] = 1;
    const best = new Float64Array(indexes.length).fill(Infinity);
    scoreJoined(joined.code, query.panel, wanted, best, 0);
    scoreJoined(joined.sku, query.panel, unscoredBelow(wanted, best, 1000), best, 1000);
    for (let i = 0; i < positions.length; i++) scores[i] += best[positions[i]];
  } else {
    for (let i = 0; i < positions.length; i++) scores[i] += panelScore(indexes[positions[i]], query.panel, query.mode);
  }
  return scores;
}
