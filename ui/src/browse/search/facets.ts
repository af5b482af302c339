// The option lists of the filter panel, each from the products the other facets leave.
import type { CategoryNode, ProductRecord } from "../../data/catalog-records";
import type { CatalogFilters } from "../filters/catalog-filters";
import {
  facetQuery,
  matchesApplication,
  matchesBrand,
  matchesCategory,
  hasTextSearch,
  textQuery,
  type CategoryIndex,
} from "./matching";
import { listIndexes, textMatches } from "./list-cache";
import { buildCategoryIndex, pruneCategoryTree, treeHasCategory } from "./categories";
import { OptionCollector } from "./option-list";
import { looseEqual } from "./text-forms";
import { yearSpan } from "./year-rule";

export interface FacetOptions {
  manufacturers: string[];
  brands: string[];
  models: string[];
  years: string[];
  categoryTree: CategoryNode[];
}

// Building the category index is cheap next to a pass over the products, but the
// panel recomputes on every keystroke, so the index is kept per tree.
const categoryIndexes = new WeakMap<readonly CategoryNode[], CategoryIndex>();

function categoryIndexOf(tree: readonly CategoryNode[]): CategoryIndex {
  let index = categoryIndexes.get(tree);
  if (!index) {
    index = buildCategoryIndex(tree);
    categoryIndexes.set(tree, index);
  }
  return index;
}

export function facetOptions(
  products: readonly ProductRecord[],
  filters: CatalogFilters,
  globalSearch: string,
  tree: readonly CategoryNode[] | null | undefined,
  currentYear: number = new Date().getFullYear(),
): FacetOptions {
  const categories = Array.isArray(tree) ? tree : [];
  const query = textQuery(globalSearch, filters.search, filters.searchMode);
  const searching = hasTextSearch(query);
  const facets = facetQuery(filters, categoryIndexOf(categories));
  const { maker, model, year } = facets;

  const makerTexts = new OptionCollector();
  const brandTexts = new OptionCollector();
  const modelTexts = new OptionCollector();
  const yearsSeen = new Set<number>();
  const usedCategories = new Set<string>();
  const indexes = listIndexes(products);
  const texts = searching ? textMatches(products, query) : null;

  for (let position = 0; position < indexes.length; position++) {
    if (texts && !texts[position]) continue;
    const index = indexes[position];
    const inCategory = facets.categories === null || matchesCategory(index, facets.categories);
    const inBrand = facets.brand === null || matchesBrand(index, facets.brand);

    if (inBrand && matchesApplication(index, maker, model, year)) {
      for (const id of index.categoryIds) usedCategories.add(id);
    }
    if (!inCategory) continue;
    if (matchesApplication(index, maker, model, year)) {
      for (const brand of index.brands) brandTexts.add(brand);
    }
    if (!inBrand) continue;
    if (matchesApplication(index, null, model, year)) {
      for (const application of index.applications) makerTexts.add(application.maker);
    }
    if (maker !== null && matchesApplication(index, maker, null, year)) {
      for (const application of index.applications) {
        if (maker && application.maker.key === maker) modelTexts.add(application.model);
      }
    }
    if (matchesApplication(index, maker, model, null)) {
      for (const application of index.applications) {
        if (maker !== null && (!maker || application.maker.key !== maker)) continue;
        if (model !== null && (!model || application.model.key !== model)) continue;
        const span = yearSpan(application.years, currentYear);
        if (!span) continue;
        for (let value = span[0]; value <= span[1]; value++) yearsSeen.add(value);
      }
    }
  }

  return {
    manufacturers: makerTexts.list(true),
    brands: brandTexts.list(false),
    models: modelTexts.list(true),
    years: [...yearsSeen].sort((a, b) => a - b).map((value) => String(value).padStart(4, "0")),
    categoryTree: pruneCategoryTree(categories, usedCategories),
  };
}

/**
 * The filters with every selection the options no longer offer cleared: a maker takes
 * its model and year with it, a model its year. The same object when nothing changes.
 */
export function invalidateFilters(filters: CatalogFilters, options: FacetOptions): CatalogFilters {
  const offered = (selection: string, list: readonly string[]) =>
    selection.trim() === "" || list.some((option) => looseEqual(option, selection));
  const next = { ...filters };
  if (!offered(next.montadora, options.manufacturers)) {
    next.montadora = "";
    next.modelo = "";
    next.ano = "";
  }
  if (!offered(next.modelo, options.models)) {
    next.modelo = "";
    next.ano = "";
  }
  if (!offered(next.ano, options.years)) next.ano = "";
  if (!offered(next.catalogo, options.brands)) next.catalogo = "";
  if (next.category.trim() !== "" && !treeHasCategory(options.categoryTree, next.category)) next.category = "";
  const changed = (Object.keys(next) as (keyof CatalogFilters)[]).some((key) => next[key] !== filters[key]);
  return changed ? next : filters;
}
