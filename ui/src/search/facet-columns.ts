// The facet members of a whole product list as arrays of small integers, so the panel's
// option lists and the facet filters over 100,000 products are a pass of array reads
// rather than of text comparisons.
import type { FacetQuery } from "./matching";
import type { OptionText } from "./option-list";
import type { ApplicationFacts, ProductIndex } from "./product-index";
import { yearFactsMatch, type WantedYear, type YearFacts } from "./year-rule";

/** Matches nothing: what a selection no product carries turns into. */
const UNKNOWN = -2;

export class FacetColumns {
  /** Option key (pt-BR lower-cased clean form) → id; blank keys get -1. */
  private readonly keyIds = new Map<string, number>();
  private readonly categoryIds = new Map<string, number>();
  private readonly yearIds = new Map<YearFacts, number>();
  readonly years: YearFacts[] = [];
  readonly categoryNames: string[] = [];

  /** Per product: where its applications, brands and categories start in the arrays below. */
  readonly applicationStart: Int32Array;
  readonly brandStart: Int32Array;
  readonly categoryStart: Int32Array;
  readonly applications: ApplicationFacts[] = [];
  readonly makerKey: Int32Array;
  readonly modelKey: Int32Array;
  readonly yearOf: Int32Array;
  readonly brands: OptionText[] = [];
  readonly brandKey: Int32Array;
  readonly category: Int32Array;

  constructor(indexes: readonly ProductIndex[]) {
    const count = indexes.length;
    this.applicationStart = new Int32Array(count + 1);
    this.brandStart = new Int32Array(count + 1);
    this.categoryStart = new Int32Array(count + 1);
    const makers: number[] = [];
    const models: number[] = [];
    const years: number[] = [];
    const brandKeys: number[] = [];
    const categories: number[] = [];
    for (let p = 0; p < count; p++) {
      const index = indexes[p];
      for (const application of index.applications) {
        this.applications.push(application);
        makers.push(this.keyId(application.maker.key));
        models.push(this.keyId(application.model.key));
        years.push(this.yearId(application.years));
      }
      for (const brand of index.brands) {
        this.brands.push(brand);
        brandKeys.push(this.keyId(brand.key));
      }
      for (const id of index.categoryIds) categories.push(this.categoryId(id));
      this.applicationStart[p + 1] = this.applications.length;
      this.brandStart[p + 1] = this.brands.length;
      this.categoryStart[p + 1] = categories.length;
    }
    this.makerKey = Int32Array.from(makers);
    this.modelKey = Int32Array.from(models);
    this.yearOf = Int32Array.from(years);
    this.brandKey = Int32Array.from(brandKeys);
    this.category = Int32Array.from(categories);
  }

  get keyCount(): number {
    return this.keyIds.size;
  }

  private keyId(key: string): number {
    if (!key) return -1;
    let id = this.keyIds.get(key);
    if (id === undefined) {
      id = this.keyIds.size;
      this.keyIds.set(key, id);
    }
    return id;
  }

  private yearId(years: YearFacts): number {
    let id = this.yearIds.get(years);
    if (id === undefined) {
      id = this.years.length;
      this.years.push(years);
      this.yearIds.set(years, id);
    }
    return id;
  }

  private categoryId(id: string): number {
    let known = this.categoryIds.get(id);
    if (known === undefined) {
      known = this.categoryNames.length;
      this.categoryNames.push(id);
      this.categoryIds.set(id, known);
    }
    return known;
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
