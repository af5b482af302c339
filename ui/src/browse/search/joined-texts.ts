// Texts of a whole product list joined into one string per part, and the searches
// over them: one native search runs along the whole list instead of a call per
// product or per text.
import { scoreFloor } from "./scoring";

/**
 * Texts of every product in one string, each text followed by a NUL. One search over it
 * runs at the speed of a plain scan instead of paying a call per product or per text,
 * and a hit names its text and product through the start offsets.
 */
export interface JoinedTexts {
  text: string;
  /** Start of every text; the entry after the last is one past the end. */
  textStarts: Int32Array;
  /** Number of each product's first text; the entry after the last product counts them all. */
  firstText: Int32Array;
  /** Start of each product's first text; the entry after the last is one past the end. */
  productStarts: Int32Array;
}

export function joinTexts<T>(indexes: readonly T[], textsOf: (index: T) => string[]): JoinedTexts {
  const pieces: string[] = [];
  const firstText = new Int32Array(indexes.length + 1);
  for (let p = 0; p < indexes.length; p++) {
    firstText[p] = pieces.length;
    for (const text of textsOf(indexes[p])) pieces.push(text);
  }
  firstText[indexes.length] = pieces.length;
  const textStarts = new Int32Array(pieces.length + 1);
  let offset = 0;
  for (let k = 0; k < pieces.length; k++) {
    textStarts[k] = offset;
    offset += pieces[k].length + 1;
  }
  textStarts[pieces.length] = offset;
  const productStarts = new Int32Array(indexes.length + 1);
  for (let p = 0; p <= indexes.length; p++) productStarts[p] = textStarts[firstText[p]];
  return { text: pieces.join("\0"), textStarts, firstText, productStarts };
}

/** Text k of a joined part: a view of the joined string, so the text is held once. */
export function textAt(joined: JoinedTexts, k: number): string {
  return joined.text.slice(joined.textStarts[k], joined.textStarts[k + 1] - 1);
}

/** Product p's texts of a joined part, NUL between them, as a view of the joined string. */
export function productPart(joined: JoinedTexts, p: number): string {
  const { productStarts, firstText } = joined;
  if (firstText[p] === firstText[p + 1]) return "";
  return joined.text.slice(productStarts[p], productStarts[p + 1] - 1);
}

/** The first product from `from` on that `open` marks; the product count when none. */
export function nextOpen(open: Uint8Array, from: number): number {
  let p = from;
  while (p < open.length && !open[p]) p++;
  return p;
}

/**
 * Marks in `found` the open products whose joined texts hold the term (which has no
 * NUL) and unmarks them in `open`. The scan starts each search at the next open
 * product, so the texts of the others are never read: on this scale each product's
 * first read costs a trip to memory.
 */
export function scanJoined(joined: JoinedTexts, term: string, open: Uint8Array, found: Uint8Array): void {
  const { text, productStarts } = joined;
  let product = nextOpen(open, 0);
  while (product < open.length) {
    const at = text.indexOf(term, productStarts[product]);
    if (at < 0) return;
    while (productStarts[product + 1] <= at) product++;
    if (open[product]) {
      open[product] = 0;
      found[product] = 1;
    }
    product = nextOpen(open, product + 1);
  }
}

/**
 * Lowers `best` of every wanted product to `base` plus the best term score of its
 * texts in the joined part. Only a text's first occurrence counts, a text too long to
 * beat the product's best is not searched, and products not wanted are not read.
 */
export function scoreJoined(joined: JoinedTexts, term: string, wanted: Uint8Array, best: Float64Array, base: number): void {
  const { text, textStarts, firstText, productStarts } = joined;
  const termLength = term.length;
  let product = nextOpen(wanted, 0);
  let k = firstText[product];
  let from = productStarts[product];
  while (product < wanted.length) {
    const at = text.indexOf(term, from);
    if (at < 0) return;
    while (textStarts[k + 1] <= at) k++;
    while (firstText[product + 1] <= k) product++;
    const end = firstText[product + 1];
    let next = end;
    if (wanted[product]) {
      const start = textStarts[k];
      const position = at - start;
      const extra = textStarts[k + 1] - 1 - start - termLength;
      // The scores of termScore, from where the scan found the term.
      const score = base + (extra === 0 ? 0 : position === 0 ? 10 + extra : 100 + position + 2 * extra);
      const productBest = Math.min(best[product], score);
      best[product] = productBest;
      next = k + 1;
      while (next < end && base + scoreFloor(textStarts[next + 1] - 1 - textStarts[next], termLength) >= productBest) next++;
    }
    if (next === end) {
      product = nextOpen(wanted, product + 1);
      k = firstText[product];
      from = productStarts[product];
    } else {
      k = next;
      from = textStarts[next];
    }
  }
}


/** A term holding neither white space nor NUL lies inside one word of a text. */
const WORD_BREAK = /[\s\0]/;
const WORD = /[^\s\0]+/g;

/**
 * The distinct words of a joined part (runs without white space or NUL), each with the
 * products whose texts hold it. The words are far fewer than the text's characters, so
 * finding a term in them reads a small fraction of what a scan reads.
 */
export interface WordIndex {
  /** The distinct words, NUL between them. */
  vocabulary: string;
  /** Start of each word in the vocabulary; the entry after the last is one past the end. */
  wordStarts: Int32Array;
  /** Where each word's products start in `postings`; the entry after the last ends them. */
  postingStarts: Int32Array;
  /** Product numbers, ascending per word. */
  postings: Int32Array;
}

/** Whether the word index answers a term exactly. */
export function wordsAnswer(term: string): boolean {
  return term !== "" && !WORD_BREAK.test(term);
}

export function indexWords(joined: JoinedTexts): WordIndex {
  const ids = new Map<string, number>();
  const words: string[] = [];
  const lastProduct: number[] = [];
  let pairWords = new Int32Array(1 << 16);
  let pairProducts = new Int32Array(1 << 16);
  let pairs = 0;
  const count = joined.productStarts.length - 1;
  for (let p = 0; p < count; p++) {
    const found = productPart(joined, p).match(WORD);
    if (!found) continue;
    for (const word of found) {
      let id = ids.get(word);
      if (id === undefined) {
        id = words.length;
        ids.set(word, id);
        words.push(word);
        lastProduct.push(-1);
      }
      if (lastProduct[id] === p) continue;
      lastProduct[id] = p;
      if (pairs === pairWords.length) {
        const wider = (old: Int32Array) => {
          const grown = new Int32Array(old.length * 2);
          grown.set(old);
          return grown;
        };
        pairWords = wider(pairWords);
        pairProducts = wider(pairProducts);
      }
      pairWords[pairs] = id;
      pairProducts[pairs] = p;
      pairs++;
    }
  }
  const postingStarts = new Int32Array(words.length + 1);
  for (let i = 0; i < pairs; i++) postingStarts[pairWords[i] + 1]++;
  for (let w = 0; w < words.length; w++) postingStarts[w + 1] += postingStarts[w];
  const postings = new Int32Array(pairs);
  const next = postingStarts.slice(0, words.length);
  for (let i = 0; i < pairs; i++) postings[next[pairWords[i]]++] = pairProducts[i];
  const wordStarts = new Int32Array(words.length + 1);
  let offset = 0;
  for (let w = 0; w < words.length; w++) {
    wordStarts[w] = offset;
    offset += words[w].length + 1;
  }
  wordStarts[words.length] = offset;
  return { vocabulary: words.join("\0"), wordStarts, postingStarts, postings };
}

/**
 * Marks in `found` the open products whose texts hold the term and unmarks them in
 * `open`; the term must be one the word index answers.
 */
export function findInWords(index: WordIndex, term: string, open: Uint8Array, found: Uint8Array): void {
  const { vocabulary, wordStarts, postingStarts, postings } = index;
  let word = 0;
  let at = vocabulary.indexOf(term);
  while (at >= 0) {
    while (wordStarts[word + 1] <= at) word++;
    for (let i = postingStarts[word]; i < postingStarts[word + 1]; i++) {
      const product = postings[i];
      if (open[product]) {
        open[product] = 0;
        found[product] = 1;
      }
    }
    at = vocabulary.indexOf(term, wordStarts[word + 1]);
  }
}
