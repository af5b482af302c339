// The option lists of the filter panel, each from the products the other facets leave.
import type { CategoryNode } from "../records/categories";
import type { ProductRecord } from "../records/product";
import type { CatalogFilters } from "./catalog-filters";
import { facetQuery, textQuery, type CategoryIndex } from "./matching";
import { listColumns, textMatches } from "./list-cache";
import { FirstSpellings, Parts } from "./facet-columns";
import { buildCategoryIndex, pruneCategoryTree, treeHasCategory } from "./categories";
import { sortedOptions } from "./option-list";
import { looseEqual } from "./text-forms";
import { yearSpan, type YearFacts } from "./year-rule";

/**
 * The union of the years applications offer. Readings of a years text are shared by
 * every application with that text, so each is spread over the years once.
 */
class YearCollector {
  private readonly seen: Uint8Array;
  private readonly marked = new Uint8Array(10000);

  constructor(
    private readonly readings: readonly YearFacts[],
    private readonly currentYear: number,
  ) {
    this.seen = new Uint8Array(readings.length);
  }

  /** Adds the years of the reading with this id. */
  add(id: number): void {
    if (this.seen[id]) return;
    this.seen[id] = 1;
    const span = yearSpan(this.readings[id], this.currentYear);
    if (span) this.marked.fill(1, span[0], span[1] + 1);
  }

  list(): string[] {
    const list: string[] = [];
    for (let year = 0; year < this.marked.length; year++) {
      if (this.marked[year]) list.push(String(year).padStart(4, "0"));
    }
    return list;
  }
}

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

const unsearchedOptions = new WeakMap<
  readonly ProductRecord[],
  { key: string; tree: readonly CategoryNode[]; options: FacetOptions }
>();

export function facetOptions(
  products: readonly ProductRecord[],
  filters: CatalogFilters,
  globalSearch: string,
  tree: readonly CategoryNode[] | null | undefined,
  currentYear: number = new Date().getFullYear(),
): FacetOptions {
  const categories = Array.isArray(tree) ? tree : [];
  const query = textQuery(globalSearch, filters.search, filters.searchMode);
  // A top-bar search of stop words only keeps every product, like none at all; so does
  // a text every product holds (the first letters of a shared code prefix).
  const texts = query.panel !== "" || query.tokens.length > 0 ? textMatches(products, query) : null;
  const searching = texts !== null && texts.indexOf(0) >= 0;
  const facets = facetQuery(filters, categoryIndexOf(categories));

  // Without a text search the options depend on the facets alone; users come back to
  // that state all the time (clearing the panel text), so the last answer is kept.
  const unsearchedKey = searching
    ? null
    : JSON.stringify([filters.category, filters.catalogo, filters.montadora, filters.modelo, filters.ano, currentYear]);
  if (unsearchedKey !== null) {
    const kept = unsearchedOptions.get(products);
    if (kept && kept.key === unsearchedKey && kept.tree === categories) return kept.options;
  }
  const columns = listColumns(products);
  const selection = columns.select(facets);
  const makerTexts = new FirstSpellings(columns.keyCount);
  const brandTexts = new FirstSpellings(columns.keyCount);
  const modelTexts = new FirstSpellings(columns.keyCount);
  const years = new YearCollector(columns.years, currentYear);
  const usedCategories = new Uint8Array(columns.categoryNames.length);
  const { applicationStart, applications, makerKey, modelKey, yearOf, brandStart, brandKey, brands } = columns;
  const pickModels = selection.maker !== null;

  for (let p = 0; p < products.length; p++) {
    if (searching && !texts[p]) continue;
    const inCategory = selection.inCategory(p);
    const inBrand = selection.inBrand(p);
    const fitsAll = selection.hasApplication(p, Parts.All);
    if (inBrand && fitsAll) {
      for (let i = columns.categoryStart[p]; i < columns.categoryStart[p + 1]; i++) usedCategories[columns.category[i]] = 1;
    }
    if (!inCategory) continue;
    if (fitsAll) {
      for (let i = brandStart[p]; i < brandStart[p + 1]; i++) brandTexts.add(brandKey[i], i);
    }
    if (!inBrand) continue;
    const first = applicationStart[p];
    const end = applicationStart[p + 1];
    if (selection.hasApplication(p, Parts.Model | Parts.Year)) {
      for (let a = first; a < end; a++) makerTexts.add(makerKey[a], a);
    }
    if (pickModels && selection.hasApplication(p, Parts.Maker | Parts.Year)) {
      for (let a = first; a < end; a++) {
        if (makerKey[a] === selection.maker) modelTexts.add(modelKey[a], a);
      }
    }
    if (selection.hasApplication(p, Parts.Maker | Parts.Model)) {
      for (let a = first; a < end; a++) {
        if (selection.namesFit(a, Parts.Maker | Parts.Model)) years.add(yearOf[a]);
      }
    }
  }

  const options: FacetOptions = {
    manufacturers: sortedOptions(makerTexts.texts((a) => applications[a].maker.clean), true),
    brands: sortedOptions(brandTexts.texts((i) => brands[i].clean), false),
    models: sortedOptions(modelTexts.texts((a) => applications[a].model.clean), true),
    years: years.list(),
    categoryTree: pruneCategoryTree(
      categories,
      new Set(columns.categoryNames.filter((_, id) => usedCategories[id] === 1)),
    ),
  };
  if (unsearchedKey !== null) unsearchedOptions.set(products, { key: unsearchedKey, tree: categories, options });
  return options;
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
