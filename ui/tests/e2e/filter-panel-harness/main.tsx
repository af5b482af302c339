// A page holding only the filter panel and a plain result list, over a catalogue the
// stand-in server wrote to catalog/*.json beside it. The end-to-end test drives it in
// Chromium; the home screen embeds the same pieces.
import { StrictMode, useMemo, useState } from "react";
import { createRoot } from "react-dom/client";
import "./harness.css";
import { I18nProvider } from "../../../src/i18n/i18n-provider";
import type { CategoryNode } from "../../../src/records/categories";
import type { ProductRecord } from "../../../src/records/product";
import { FilterPanel } from "../../../src/shell/filters/filter-panel";
import { useFilterState } from "../../../src/shell/filters/use-filter-state";
import { addRecentSearch, readRecentSearches } from "../../../src/shell/filters/recent-searches";
import { buildCategoryIndex, filterAndSort, highlightModel, isHighlightedModel } from "../../../src/search/engine";

function Harness({ products, categories }: { products: ProductRecord[]; categories: CategoryNode[] }) {
  const [typed, setTyped] = useState("");
  const [globalSearch, setGlobalSearch] = useState("");
  const [recent, setRecent] = useState(() => readRecentSearches("rodaforte"));
  const state = useFilterState({ products, categories, globalSearch });
  const categoryIndex = useMemo(() => buildCategoryIndex(categories), [categories]);
  const list = useMemo(
    () => filterAndSort(products, { ...state.filters, globalSearch }, categoryIndex),
    [products, state.filters, globalSearch, categoryIndex],
  );
  const highlight = highlightModel(globalSearch, state.filters.search, state.filters, state.manufacturerOptions);
  return (
    <div className="flex h-screen bg-page font-sans text-content">
      <aside className="w-[245px] shrink-0 border-r border-border bg-surface">
        <FilterPanel
          state={state}
          products={products}
          onReset={() => {
            state.reset();
            setTyped("");
            setGlobalSearch("");
          }}
        />
      </aside>
      <main className="min-w-0 flex-1 overflow-y-auto p-4">
        <form
          onSubmit={(event) => {
            event.preventDefault();
            if (typed.trim()) setRecent(addRecentSearch("rodaforte", typed));
            setGlobalSearch(typed.trim());
          }}
        >
          <input
            aria-label="Busca"
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
            className="w-96 rounded-md border border-border bg-surface px-3 py-1.5"
          />
        </form>
        <p className="my-2 text-xs text-content-secondary" data-recent="">{recent.join(" · ")}</p>
        <p className="mb-3 font-semibold" data-result-count="">{list.length} SKUs</p>
        <ol className="space-y-1 text-sm">
          {list.slice(0, 24).map((product) => (
            <li key={product.id} className="rounded bg-surface px-3 py-1.5" data-product-id={product.id}>
              <span className="font-semibold text-sku">{product.codigo}</span> {product.titulo}
              <span className="ml-2 text-xs">
                {(product.produtos_aplicacoes ?? []).slice(0, 3).map((application, index) => (
                  <span
                    key={index}
                    className={`mr-2 ${isHighlightedModel(String(application?.modelo ?? ""), highlight) ? "font-bold text-accent" : "text-content-tertiary"}`}
                  >
                    {application?.modelo} {application?.anos}
                  </span>
                ))}
              </span>
            </li>
          ))}
        </ol>
      </main>
    </div>
  );
}

async function start() {
  const [products, categories] = await Promise.all([
    fetch("./catalog/products.json").then((answer) => answer.json()),
    fetch("./catalog/categories.json").then((answer) => answer.json()),
  ]);
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <I18nProvider>
        <Harness products={products.products} categories={categories.categorias} />
      </I18nProvider>
    </StrictMode>,
  );
}

void start();
