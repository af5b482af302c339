// Texts of a whole product list joined into one string per part, and the searches
// over them: one native search runs along the whole list instead of a call per
// product or per text.
import { scoreFloor } from "./scoring";
import { runSteps, type Steps } from "./steps";

// Loops that cost microseconds per product pause once per this many products.
const PRODUCTS_PER_STEP = 256;
// The pass that files words' products pauses once per this many.
const PAIRS_PER_STEP = 1 << 18;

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
  return runSteps(joinTextsSteps(indexes, textsOf));
}

export function* joinTextsSteps<T>(indexes: readonly T[], textsOf: (index: T) => string[]): Steps<JoinedTexts> {
  const count = indexes.length;
  const firstText = new Int32Array(count + 1);
  const productStarts = new Int32Array(count + 1);
  const starts: number[] = [];
  // Texts are joined a step's worth at a time, so that the last join copies a few
  // long strings rather than walking every text of the list at once.
  const chunks: string[] = [];
  let chunk: string[] = [];
  let offset = 0;
  for (let p = 0; p < count; p++) {
    firstText[p] = starts.length;
    productStarts[p] = offset;
    for (const text of textsOf(indexes[p])) {
      starts.push(offset);
      offset += text.length + 1;
      chunk.push(text);
    }
    if (p % PRODUCTS_PER_STEP === PRODUCTS_PER_STEP - 1) {
      if (chunk.length > 0) chunks.push(chunk.join("\0"));
      chunk = [];
      yield;
    }
  }
  if (chunk.length > 0) chunks.push(chunk.join("\0"));
  firstText[count] = starts.length;
  productStarts[count] = offset;
  starts.push(offset);
  const textStarts = Int32Array.from(starts);
  yield;
  return { text: chunks.join("\0"), textStarts, firstText, productStarts };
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
function nextOpen(open: Uint8Array, from: number): number {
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

/** The characters the word split breaks at: NUL and what `\s` matches. */
function isWordBreak(c: number): boolean {
  if (c <= 32) return c === 32 || c === 0 || (c >= 9 && c <= 13);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

/** An Int32Array that doubles when full. */
class GrowingInts {
  values = new Int32Array(1 << 12);
  length = 0;

  push(value: number): void {
    if (this.length === this.values.length) {
      const grown = new Int32Array(this.values.length * 2);
      grown.set(this.values);
      this.values = grown;
    }
    this.values[this.length++] = value;
  }
}

/**
 * Builds the word index of a joined part. Words are read in place and told apart by a
 * hash table over their characters, so the millions of word occurrences of a long
 * list cost no string each.
 */
export function indexWords(joined: JoinedTexts): WordIndex {
  return runSteps(indexWordsSteps(joined));
}

export function* indexWordsSteps(joined: JoinedTexts): Steps<WordIndex> {
  const { text, productStarts, firstText } = joined;
  const count = productStarts.length - 1;
  // Per distinct word: where it first occurs, its length and hash, the last product noted.
  const wordStart = new GrowingInts();
  const wordLength = new GrowingInts();
  const wordHash = new GrowingInts();
  const lastProduct = new GrowingInts();
  // (word, product) pairs in product order, one per product holding the word.
  const pairWords = new GrowingInts();
  const pairProducts = new GrowingInts();
  let slots = new Int32Array(1 << 16); // word number + 1; 0 is free
  let mask = slots.length - 1;

  const grow = () => {
    slots = new Int32Array(slots.length * 2);
    mask = slots.length - 1;
    for (let w = 0; w < wordHash.length; w++) {
      let slot = wordHash.values[w] & mask;
      while (slots[slot] !== 0) slot = (slot + 1) & mask;
      slots[slot] = w + 1;
    }
  };

  for (let p = 0; p < count; p++) {
    if (p % PRODUCTS_PER_STEP === 0) yield;
    if (firstText[p] === firstText[p + 1]) continue;
    const end = productStarts[p + 1] - 1;
    let i = productStarts[p];
    while (i < end) {
      if (isWordBreak(text.charCodeAt(i))) {
        i++;
        continue;
      }
      const start = i;
      let hash = 0x811c9dc5;
      for (; i < end; i++) {
        const c = text.charCodeAt(i);
        if (isWordBreak(c)) break;
        hash = Math.imul(hash ^ c, 16777619);
      }
      const length = i - start;
      let slot = hash & mask;
      let word = -1;
      for (let id = slots[slot]; id !== 0; slot = (slot + 1) & mask, id = slots[slot]) {
        const candidate = id - 1;
        if (wordHash.values[candidate] !== hash || wordLength.values[candidate] !== length) continue;
        const other = wordStart.values[candidate];
        let k = 0;
        while (k < length && text.charCodeAt(other + k) === text.charCodeAt(start + k)) k++;
        if (k === length) {
          word = candidate;
          break;
        }
      }
      if (word < 0) {
        word = wordHash.length;
        slots[slot] = word + 1;
        wordStart.push(start);
        wordLength.push(length);
        wordHash.push(hash);
        lastProduct.push(-1);
        if (wordHash.length * 2 > slots.length) grow();
      }
      if (lastProduct.values[word] === p) continue;
      lastProduct.values[word] = p;
      pairWords.push(word);
      pairProducts.push(p);
    }
  }

  const words = wordHash.length;
  const pairs = pairWords.length;
  const postingStarts = new Int32Array(words + 1);
  for (let i = 0; i < pairs; i++) postingStarts[pairWords.values[i] + 1]++;
  for (let w = 0; w < words; w++) postingStarts[w + 1] += postingStarts[w];
  const postings = new Int32Array(pairs);
  const next = postingStarts.slice(0, words);
  for (let i = 0; i < pairs; i++) {
    postings[next[pairWords.values[i]]++] = pairProducts.values[i];
    if (i % PAIRS_PER_STEP === PAIRS_PER_STEP - 1) yield;
  }
  yield;
  const spellings: string[] = new Array(words);
  const wordStarts = new Int32Array(words + 1);
  let offset = 0;
  for (let w = 0; w < words; w++) {
    spellings[w] = text.slice(wordStart.values[w], wordStart.values[w] + wordLength.values[w]);
    wordStarts[w] = offset;
    offset += wordLength.values[w] + 1;
  }
  wordStarts[words] = offset;
  return { vocabulary: spellings.join("\0"), wordStarts, postingStarts, postings };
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
