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
