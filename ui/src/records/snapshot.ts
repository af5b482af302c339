// One company's catalogue as the program keeps it.
import type { CategoryNode } from "./categories";
import type { CompanyRecord } from "./company";
import type { ProductRecord } from "./product";
import type { Steps } from "../search/steps";

export interface CatalogSnapshot {
  company: CompanyRecord;
  products: ProductRecord[];
  categories: CategoryNode[];
  totalProducts: number;
}

/**
 * JSON with every character above U+00FF written as a \uXXXX escape. The catalogue has a few
 * ("…", zero-width spaces) that would otherwise make the engine hold the whole text read back
 * at the next start as 16-bit characters: twice the memory and a slower parse.
 */
export function latin1Json(value: unknown): string {
  return escapeAboveLatin1(JSON.stringify(value));
}

function escapeAboveLatin1(json: string): string {
  return json.replace(/[\u0100-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

/**
 * The same text as `latin1Json(value)`, in pieces: the array under `member` is written
 * `size` items at a time (each passed through `mapItem` first), so a large catalogue is
 * turned into text a slice per task instead of in one long one.
 */
export function* latin1JsonPieces<T>(
  value: Record<string, unknown>,
  member: string,
  size: number,
  mapItem: (item: T) => unknown = (item) => item,
): Generator<string> {
  let first = true;
  yield "{";
  for (const [key, memberValue] of Object.entries(value)) {
    const items = key === member && Array.isArray(memberValue) ? (memberValue as T[]) : null;
    // Members JSON leaves out (undefined, functions) are left out here too.
    const single: string | undefined = items ? "" : JSON.stringify(memberValue);
    if (single === undefined) continue;
    yield `${first ? "" : ","}${latin1Json(key)}:`;
    first = false;
    if (!items) {
      yield escapeAboveLatin1(single);
      continue;
    }
    yield "[";
    for (let at = 0; at < items.length; at += size) {
      const slice = latin1Json(items.slice(at, at + size).map(mapItem));
      yield `${at === 0 ? "" : ","}${slice.slice(1, -1)}`;
    }
    yield "]";
  }
  yield "}";
}

// About 20 ms of parsing each in the program's engine; smaller slices cost more in all (the
// page draws a frame between two).
const PARSE_SLICE_CHARS = 2 << 20;

function parsed(text: string): { value: unknown } | null {
  try {
    return { value: JSON.parse(text) };
  } catch {
    return null;
  }
}

const JSON_STRING = String.raw`"(?:[^"\\]|\\.)*"`;
const JSON_SCALAR = String.raw`(?:${JSON_STRING}|[^,{}\[\]"]*)`;
const escapeForPattern = (text: string) => text.replace(/[\\^$.*+?()[\]{}|]/g, "\\$&");

/**
 * Where one product ends and the next begins: `},{` and the first product's first two
 * members' names (the first with a plain value), as in `},{"id":12,"codigo":`; objects in a
 * product's own lists rarely begin the same way. Null when the first product does not begin so.
 */
function productSeparator(start: string): RegExp | null {
  const first = new RegExp(String.raw`^\{(${JSON_STRING}):${JSON_SCALAR},(${JSON_STRING}):`).exec(start);
  if (!first) return null;
  return new RegExp(String.raw`\},\{${escapeForPattern(first[1])}:${JSON_SCALAR},${escapeForPattern(first[2])}:`, "g");
}

/**
 * `JSON.parse(text)` of a stored snapshot, in steps: where the text ends with its products
 * array (as `latin1JsonPieces` writes it when "products" is the last member), the array is
 * parsed about two megabytes at a time, cut just before a product that begins like the first
 * one (its first two members). A cut that falls inside a product (its own nested list) leaves
 * both sides unbalanced, so that slice fails to parse and runs on to the next cut; any other
 * shape, or anything that does not parse, is parsed whole. Throws what `JSON.parse` throws
 * for text that is not JSON.
 */
export function* snapshotParseSteps(text: string): Steps<unknown> {
  const whole = () => JSON.parse(text) as unknown;
  const marker = ',"products":[';
  const at = text.indexOf(marker);
  if (at < 0 || !text.endsWith("]}")) return whole();
  const head = parsed(`${text.slice(0, at)}}`);
  if (!head || head.value === null || typeof head.value !== "object" || Array.isArray(head.value)) return whole();
  const start = at + marker.length;
  const end = text.length - 2;
  const products: unknown[] = [];
  if (start < end) {
    const separator = productSeparator(text.slice(start, start + 1024));
    if (!separator) return whole();
    let from = start;
    while (from < end) {
      let search = from + PARSE_SLICE_CHARS;
      for (;;) {
        separator.lastIndex = search;
        const found = search < end ? (separator.exec(text)?.index ?? -1) : -1;
        const cut = found < 0 || found >= end ? end : found + 1;
        const slice = parsed(`[${text.slice(from, cut)}]`);
        if (slice && Array.isArray(slice.value)) {
          for (const product of slice.value) products.push(product);
          from = cut === end ? end : cut + 1;
          break;
        }
        if (cut === end) return whole();
        search = cut;
      }
      yield;
    }
  }
  return { ...(head.value as Record<string, unknown>), products };
}
