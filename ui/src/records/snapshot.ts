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
  return JSON.stringify(value).replace(/[\u0100-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
}
