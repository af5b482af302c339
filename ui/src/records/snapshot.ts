// One company's catalogue as the program keeps it.
import type { CategoryNode } from "./categories";
import type { CompanyRecord } from "./company";
import type { ProductRecord } from "./product";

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
