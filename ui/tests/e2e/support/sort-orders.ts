// The search engine's two collation-dependent orders, bundled so a test can run them inside
// the program's own web engine (JavaScriptCore and its ICU), not only in Node.
import { DEFAULT_FILTERS } from "../../../src/search/catalog-filters";
import type { ProductRecord } from "../../../src/records/product";
import { buildCategoryIndex, filterAndSort } from "../../../src/search/engine";

export function sortOrders(products: ProductRecord[]): { title: number[]; code: number[] } {
  const categories = buildCategoryIndex([]);
  const order = (sortField: "title" | "code") =>
    filterAndSort(products, { ...DEFAULT_FILTERS, globalSearch: "", sortField }, categories).map((product) => Number(product.id));
  return { title: order("title"), code: order("code") };
}
