// The measurements themselves, bundled once and run both in Node and in Chromium.
import type { CategoryNode } from "../src/records/categories";
import type { ProductRecord } from "../src/records/product";
import { DEFAULT_FILTERS, type SearchCriteria } from "../src/search/catalog-filters";
import { buildCategoryIndex, facetOptions, filterAndSort, prepareSearchIndexes } from "../src/search/engine";
import { refFacetOptions, refFilterAndSort } from "../tests/support/reference-engine";
import { generateCatalog } from "../tests/support/generate-catalog";

export { generateCatalog };

export interface Row {
  name: string;
  calls: number;
  median: number;
  p95: number;
  /** The case's first call, which also builds what later calls reuse (such as a sort order). */
  first: number;
  /** Processor time of this process per call (Node only): the machine may be shared. */
  cpuMedian: number | null;
  cpuP95: number | null;
  /** Facet options alone: what follows every keystroke before the panel's debounce. */
  facetsMedian: number;
  facetsP95: number;
  refCalls: number;
  refMedian: number | null;
  kept: number;
}

const now = () => performance.now();
const cpuUsage = (globalThis as { process?: { cpuUsage?: () => { user: number; system: number } } }).process?.cpuUsage;
const cpuNow = cpuUsage ? () => { const used = cpuUsage(); return (used.user + used.system) / 1000; } : null;

function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
}

function typedPrefixes(text: string): string[] {
  return Array.from({ length: text.length }, (_, i) => text.slice(0, i + 1));
}

interface Case {
  name: string;
  /** One criteria per keystroke. */
  steps: SearchCriteria[];
}

function criteria(changes: Partial<SearchCriteria>): SearchCriteria {
  return { ...DEFAULT_FILTERS, globalSearch: "", ...changes };
}

function cases(products: ProductRecord[]): Case[] {
  const sample = products[Math.floor(products.length / 3)];
  const code = String(sample.codigo ?? "").trim();
  const skuPrefix = code.slice(0, Math.min(5, code.length)) || "1";
  const application = products.flatMap((p) => p.produtos_aplicacoes ?? []).find((a) => a?.modelo && a?.montadora);
  const model = String(application?.modelo ?? "gol").trim().toLowerCase();
  const maker = String(application?.montadora ?? "").trim();
  return [
    { name: `panel SKU prefix "${skuPrefix}" typed`, steps: typedPrefixes(skuPrefix).map((search) => criteria({ search })) },
    { name: `top bar SKU "${skuPrefix}"`, steps: [criteria({ globalSearch: skuPrefix })] },
    { name: `top bar model "${model}"`, steps: [criteria({ globalSearch: model })] },
    { name: `panel model "${model}" typed`, steps: typedPrefixes(model).map((search) => criteria({ search })) },
    { name: 'top bar "filtro 2015"', steps: [criteria({ globalSearch: "filtro 2015" })] },
    { name: 'top bar single letter "a"', steps: [criteria({ globalSearch: "a" })] },
    { name: 'top bar stop word "de"', steps: [criteria({ globalSearch: "de" })] },
    { name: `maker "${maker}" + year 2015, code order`, steps: [criteria({ montadora: maker, ano: "2015", sortField: "code" })] },
    { name: "no search, title order", steps: [criteria({ sortField: "title" })] },
  ];
}

export interface SuiteOptions {
  rounds: number;
  /** Unmeasured rounds between the first call and the measured rounds. */
  warmupRounds: number;
  referenceRounds: number;
  /** Runs only the cases whose name this pattern finds. */
  only?: string | null;
}

export interface SuiteResult {
  products: number;
  indexBuildMs: number;
  rows: Row[];
}

/** Times filter-and-sort plus facet options per keystroke, for the engine and the reference. */
export function runSuite(products: ProductRecord[], tree: CategoryNode[], options: SuiteOptions): SuiteResult {
  const started = now();
  // What the program does in idle time after a snapshot loads.
  prepareSearchIndexes(products);
  const indexBuildMs = now() - started;
  const categoryIndex = buildCategoryIndex(tree);
  const year = new Date().getFullYear();
  const rows: Row[] = [];
  const only = options.only ? new RegExp(options.only, "i") : null;
  for (const { name, steps } of cases(products).filter((entry) => !only || only.test(entry.name))) {
    const times: number[] = [];
    const cpuTimes: number[] = [];
    const facetTimes: number[] = [];
    let kept = 0;
    const t0 = now();
    for (const step of steps) {
      filterAndSort(products, step, categoryIndex);
      facetOptions(products, step, step.globalSearch, tree, year);
    }
    const first = (now() - t0) / steps.length;
    // Unmeasured rounds while the JavaScript engine settles on optimised code for the
    // case, as it does over the first keystrokes of a session.
    for (let round = 0; round < options.warmupRounds; round++) {
      for (const step of steps) {
        filterAndSort(products, step, categoryIndex);
        facetOptions(products, step, step.globalSearch, tree, year);
      }
    }
    for (let round = 0; round < options.rounds; round++) {
      for (const step of steps) {
        const t0 = now();
        const c0 = cpuNow?.() ?? 0;
        const list = filterAndSort(products, step, categoryIndex);
        const f0 = now();
        facetOptions(products, step, step.globalSearch, tree, year);
        facetTimes.push(now() - f0);
        times.push(now() - t0);
        if (cpuNow) cpuTimes.push(cpuNow() - c0);
        kept = list.length;
      }
    }
    const refTimes: number[] = [];
    for (let round = 0; round < options.referenceRounds; round++) {
      const step = steps[steps.length - 1];
      const t0 = now();
      refFilterAndSort(products, step, tree);
      refFacetOptions(products, step, step.globalSearch, tree, year);
      refTimes.push(now() - t0);
    }
    times.sort((a, b) => a - b);
    cpuTimes.sort((a, b) => a - b);
    facetTimes.sort((a, b) => a - b);
    refTimes.sort((a, b) => a - b);
    rows.push({
      name,
      calls: times.length,
      first,
      median: percentile(times, 0.5),
      p95: percentile(times, 0.95),
      cpuMedian: cpuNow ? percentile(cpuTimes, 0.5) : null,
      cpuP95: cpuNow ? percentile(cpuTimes, 0.95) : null,
      facetsMedian: percentile(facetTimes, 0.5),
      facetsP95: percentile(facetTimes, 0.95),
      refCalls: refTimes.length,
      refMedian: refTimes.length ? percentile(refTimes, 0.5) : null,
      kept,
    });
  }
  return { products: products.length, indexBuildMs, rows };
}
