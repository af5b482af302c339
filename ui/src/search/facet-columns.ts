// The facet members of a whole product list as arrays of small integers, so the panel's
// option lists and the facet filters over 100,000 products are a pass of array reads
// rather than of text comparisons.
import type { FacetQuery } from "./matching";
import type { OptionText } from "./option-list";
import type { ApplicationFacts, ProductIndex } from "./product-index";
import type { Steps } from "./steps";
import { yearFactsMatch, type WantedYear, type YearFacts } from "./year-rule";

/** Matches nothing: what a selection no product carries turns into. */
const UNKNOWN = -2;

/** Ids given in order of first appearance. */
class Ids<K> {
  readonly ids = new Map<K, number>();
  readonly keys: K[] = [];

  of(key: K): number {
    let id = this.ids.get(key);
    if (id === undefined) {
      id = this.keys.length;
      this.keys.push(key);
      this.ids.set(key, id);
    }
    return id;
  }
}

interface ColumnParts {
  keys: Ids<string>;
  years: Ids<YearFacts>;
  categories: Ids<string>;
  applicationStart: Int32Array;
  brandStart: Int32Array;
  categoryStart: Int32Array;
  applications: ApplicationFacts[];
  makers: number[];
  models: number[];
  yearIds: number[];
  brands: OptionText[];
  brandKeys: number[];
  categoryIds: number[];
}

// The loop over the products pauses once per this many.
const PRODUCTS_PER_STEP = 256;

function* columnParts(indexes: readonly ProductIndex[]): Steps<ColumnParts> {
  const count = indexes.length;
  const parts: ColumnParts = {
    keys: new Ids(),
    years: new Ids(),
    categories: new Ids(),
    applicationStart: new Int32Array(count + 1),
    brandStart: new Int32Array(count + 1),
    categoryStart: new Int32Array(count + 1),
    applications: [],
    makers: [],
    models: [],
    yearIds: [],
    brands: [],
    brandKeys: [],
    categoryIds: [],
  };
  const keyId = (key: string) => (key ? parts.keys.of(key) : -1);
  for (let p = 0; p < count; p++) {
    const index = indexes[p];
    for (const application of index.applications) {
      parts.applications.push(application);
      parts.makers.push(keyId(application.maker.key));
      parts.models.push(keyId(application.model.key));
      parts.yearIds.push(parts.years.of(application.years));
    }
    for (const brand of index.brands) {
      parts.brands.push(brand);
      parts.brandKeys.push(keyId(brand.key));
    }
    for (const id of index.categoryIds) parts.categoryIds.push(parts.categories.of(id));
    parts.applicationStart[p + 1] = parts.applications.length;
    parts.brandStart[p + 1] = parts.brands.length;
    parts.categoryStart[p + 1] = parts.categoryIds.length;
    if (p % PRODUCTS_PER_STEP === 0) yield;
  }
  return parts;
}

export class FacetColumns {
  /** Option key (pt-BR lower-cased clean form) → id; blank keys get -1. */
  private readonly keyIds: Map<string, number>;
  readonly years: YearFacts[];
  readonly categoryNames: string[];

  /** Per product: where its applications, brands and categories start in the arrays below. */
  readonly applicationStart: Int32Array;
  readonly brandStart: Int32Array;
  readonly categoryStart: Int32Array;
  readonly applications: ApplicationFacts[];
  readonly makerKey: Int32Array;
  readonly modelKey: Int32Array;
  readonly yearOf: Int32Array;
  readonly brands: OptionText[];
  readonly brandKey: Int32Array;
  readonly category: Int32Array;

  private constructor(parts: ColumnParts) {
    this.keyIds = parts.keys.ids;
    this.years = parts.years.keys;
    this.categoryNames = parts.categories.keys;
    this.applicationStart = parts.applicationStart;
    this.brandStart = parts.brandStart;
    this.categoryStart = parts.categoryStart;
    this.applications = parts.applications;
    this.makerKey = Int32Array.from(parts.makers);
    this.modelKey = Int32Array.from(parts.models);
    this.yearOf = Int32Array.from(parts.yearIds);
    this.brands = parts.brands;
    this.brandKey = Int32Array.from(parts.brandKeys);
    this.category = Int32Array.from(parts.categoryIds);
  }

  /** The columns of the products (by their indexes, in list order), built in steps. */
  static *build(indexes: readonly ProductIndex[]): Steps<FacetColumns> {
    return new FacetColumns(yield* columnParts(indexes));
  }

  get keyCount(): number {
    return this.keyIds.size;
  }

  /** The query's selections in this list's ids. */
  select(facets: FacetQuery): FacetSelection {
    const key = (selection: string | null) =>
      selection === null ? null : selection ? (this.keyIds.get(selection) ?? UNKNOWN) : UNKNOWN;
    let categories: Uint8Array | null = null;
    if (facets.categories !== null) {
      categories = new Uint8Array(this.categoryNames.length);
      this.categoryNames.forEach((name, id) => (categories![id] = facets.categories!.has(name) ? 1 : 0));
    }
    return new FacetSelection(this, categories, key(facets.brand), key(facets.maker), key(facets.model), facets.year);
  }
}

/** Which parts of the application filter a check applies. */
export enum Parts {
  Maker = 1,
  Model = 2,
  Year = 4,
  All = 7,
}

export class FacetSelection {
  /** Per years reading: 1 matches the wanted year, 0 not, -1 not yet known. */
  private readonly yearMatches: Int8Array | null;

  constructor(
    private readonly columns: FacetColumns,
    readonly categories: Uint8Array | null,
    readonly brand: number | null,
    readonly maker: number | null,
    readonly model: number | null,
    private readonly year: WantedYear | null,
  ) {
    this.yearMatches = year ? new Int8Array(columns.years.length).fill(-1) : null;
  }

  inCategory(product: number): boolean {
    const { categories, columns } = this;
    if (categories === null) return true;
    for (let i = columns.categoryStart[product]; i < columns.categoryStart[product + 1]; i++) {
      if (categories[columns.category[i]]) return true;
    }
    return false;
  }

  inBrand(product: number): boolean {
    const { brand, columns } = this;
    if (brand === null) return true;
    for (let i = columns.brandStart[product]; i < columns.brandStart[product + 1]; i++) {
      if (columns.brandKey[i] === brand) return true;
    }
    return false;
  }

  yearFits(application: number): boolean {
    const matches = this.yearMatches;
    if (!matches) return true;
    const id = this.columns.yearOf[application];
    let known = matches[id];
    if (known < 0) {
      known = yearFactsMatch(this.columns.years[id], this.year!) ? 1 : 0;
      matches[id] = known;
    }
    return known === 1;
  }

  /** The application's maker and model fit the selected ones (parts asked for only). */
  namesFit(application: number, parts: Parts): boolean {
    const { columns } = this;
    if (parts & Parts.Maker && this.maker !== null && columns.makerKey[application] !== this.maker) return false;
    return !(parts & Parts.Model && this.model !== null && columns.modelKey[application] !== this.model);
  }

  /** Some application of the product fits every selected part among those asked for. */
  hasApplication(product: number, parts: Parts): boolean {
    const useMaker = parts & Parts.Maker && this.maker !== null;
    const useModel = parts & Parts.Model && this.model !== null;
    const useYear = parts & Parts.Year && this.year !== null;
    if (!useMaker && !useModel && !useYear) return true;
    const { columns } = this;
    for (let a = columns.applicationStart[product]; a < columns.applicationStart[product + 1]; a++) {
      if (useMaker && columns.makerKey[a] !== this.maker) continue;
      if (useModel && columns.modelKey[a] !== this.model) continue;
      if (useYear && !this.yearFits(a)) continue;
      return true;
    }
    return false;
  }

  passes(product: number): boolean {
    return this.inCategory(product) && this.inBrand(product) && this.hasApplication(product, Parts.All);
  }
}

/**
 * The option-list builder over key ids: which entry first carried each key. Only the
 * ids are read per entry; the spellings of the few first ones are read at the end.
 */
export class FirstSpellings {
  private readonly seen: Uint8Array;
  private readonly firsts: number[] = [];

  constructor(keyCount: number) {
    this.seen = new Uint8Array(keyCount);
  }

  /** Notes entry `at` when its key (-1 for none) is met for the first time. */
  add(key: number, at: number): void {
    if (key < 0 || this.seen[key]) return;
    this.seen[key] = 1;
    this.firsts.push(at);
  }

  texts(spelling: (at: number) => string): string[] {
    return this.firsts.map(spelling);
  }
}
