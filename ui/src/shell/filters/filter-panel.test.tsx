import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../../i18n/i18n-provider";
import type { CategoryNode } from "../../records/categories";
import type { ProductRecord } from "../../records/product";
import { LOCALE_STORAGE_KEY } from "../../i18n/i18n";
import { DEFAULT_FILTERS } from "../../search/catalog-filters";
import { FilterPanel } from "./filter-panel";
import { SORT_FIELD_KEY } from "./sort-preference";
import { useFilterState, type FilterState } from "./use-filter-state";

const app = (montadora: string, modelo: string, anos: string) => ({ montadora, modelo, anos });

const products: ProductRecord[] = [
  { id: 1, codigo: "A1", titulo: "Filtro", catalogo: "Nakata", categoria_id: "12",
    produtos_aplicacoes: [app("Fiat", "Uno", "2014/2016"), app("Fiat", "Palio", "2018")],
    traducoes: { english: { categorias: [{ id_categoria: 12, nome: "Oil filters" }] } } },
  { id: 2, codigo: "B2", titulo: "Pastilha", catalogo: "Cofap", categoria_id: "31",
    produtos_aplicacoes: [app("Volkswagen", "Gol", "2012")] },
  { id: 3, codigo: "C3", titulo: "Disco", catalogo: "Cofap", categoria_id: "32",
    produtos_aplicacoes: [app("VOLKSWAGEN", "Polo", "2020")] },
];

const categories: CategoryNode[] = [
  { id_categoria: 1, categoria: "Motor", children: [{ id_categoria: 12, categoria: "Filtros de óleo" }] },
  { id_categoria: 3, categoria: "Freios", traducoes: { english: { nome: "Brakes" } }, children: [
    { id_categoria: 31, categoria: "Pastilhas" },
    { id_categoria: 32, categoria: "Discos" },
  ] },
];

let latest: FilterState;

function Harness({ initial, globalSearch = "", list = products, onReset }: {
  initial?: unknown;
  globalSearch?: string;
  list?: ProductRecord[];
  onReset?: () => void;
}) {
  const state = useFilterState({ initialFilters: initial, products: list, categories, globalSearch });
  latest = state;
  const [resets, setResets] = useState(0);
  return (
    <>
      <FilterPanel state={state} products={list} onReset={onReset ?? (() => { state.reset(); setResets(resets + 1); })} />
      <output data-testid="resets">{resets}</output>
    </>
  );
}

const renderPanel = (props: Parameters<typeof Harness>[0] = {}) =>
  render(
    <I18nProvider>
      <Harness {...props} />
    </I18nProvider>,
  );

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe("filter panel", () => {
  it("follows the mode with its placeholder and keeps the typed text", () => {
    renderPanel();
    const field = screen.getByPlaceholderText("Digite o SKU...");
    fireEvent.change(field, { target: { value: "12ab" } });
    for (const [label, placeholder, mode] of [["OEM", "12345AB678C...", "oem"], ["REF", "09890898A90DF90...", "cross"], ["SKU", "Digite o SKU...", "sku"]]) {
      fireEvent.click(screen.getByRole("button", { name: label }));
      expect(screen.getByRole("button", { name: label }).getAttribute("aria-pressed")).toBe("true");
      expect((screen.getByPlaceholderText(placeholder) as HTMLInputElement).value).toBe("12ab");
      expect(latest.filters.searchMode).toBe(mode);
    }
    expect(latest.filters.search).toBe("12ab");
  });

  it("offers makers, then models and years of the chosen maker, and clears below on change", () => {
    renderPanel({ initial: { modelo: "GOL" } });
    const maker = screen.getByRole("combobox", { name: "Montadora" }) as HTMLSelectElement;
    // A model without a maker is never offered, so it goes at once.
    expect(latest.filters.modelo).toBe("");
    expect([...maker.options].map((option) => option.value)).toEqual(["", "FIAT", "VOLKSWAGEN"]);
    expect(screen.getByRole("combobox", { name: "Modelo" }).querySelectorAll("option")).toHaveLength(1);

    fireEvent.change(maker, { target: { value: "FIAT" } });
    const model = screen.getByRole("combobox", { name: "Modelo" }) as HTMLSelectElement;
    expect([...model.options].map((option) => option.value)).toEqual(["", "PALIO", "UNO"]);
    fireEvent.change(model, { target: { value: "UNO" } });
    const year = screen.getByRole("combobox", { name: "Ano" }) as HTMLSelectElement;
    expect([...year.options].map((option) => option.value)).toEqual(["", "2014", "2015", "2016"]);
    fireEvent.change(year, { target: { value: "2015" } });
    expect(latest.filters).toMatchObject({ montadora: "FIAT", modelo: "UNO", ano: "2015" });

    // With a model chosen, only makers of products having that model are offered.
    expect([...maker.options].map((option) => option.value)).toEqual(["", "FIAT"]);
    fireEvent.change(maker, { target: { value: "" } });
    expect(latest.filters).toMatchObject({ montadora: "", modelo: "", ano: "" });
  });

  it("shows a selection spelled differently as the offered option", () => {
    renderPanel({ initial: { montadora: "volkswagen" } });
    expect((screen.getByRole("combobox", { name: "Montadora" }) as HTMLSelectElement).value).toBe("VOLKSWAGEN");
  });

  it("lists brands closed at first and toggles the selected one", () => {
    renderPanel();
    const header = screen.getByRole("button", { name: "Marcas" });
    expect(header.getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByRole("button", { name: "Nakata" })).toBeNull();
    fireEvent.click(header);
    fireEvent.click(screen.getByRole("button", { name: "Nakata" }));
    expect(latest.filters.catalogo).toBe("Nakata");
    expect(screen.getByRole("button", { name: "Nakata" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Nakata" }));
    expect(latest.filters.catalogo).toBe("");
  });

  it("hides the brands with fewer than two", () => {
    renderPanel({ list: [products[0]] });
    expect(screen.queryByRole("button", { name: "Marcas" })).toBeNull();
  });

  it("expands categories by name and chevron, and opens the path to a selection", () => {
    renderPanel({ initial: { category: "32" } });
    // The selected node's parent is open, the other branch is not.
    expect(screen.getByRole("button", { name: "Discos" }).getAttribute("aria-current")).toBe("true");
    expect(screen.queryByRole("button", { name: "Filtros de óleo" })).toBeNull();
    const tree = within(document.querySelector("[data-category-tree]") as HTMLElement);
    const chevrons = tree.getAllByRole("button", { name: /categoria/ });
    expect(chevrons.map((button) => button.getAttribute("aria-label"))).toEqual(["Expandir categoria", "Recolher categoria"]);

    fireEvent.click(chevrons[0]);
    expect(screen.getByRole("button", { name: "Filtros de óleo" })).toBeTruthy();
    expect(latest.filters.category).toBe("32");

    fireEvent.click(screen.getByRole("button", { name: "Motor" }));
    expect(latest.filters.category).toBe("1");
    expect(screen.queryByRole("button", { name: "Filtros de óleo" })).toBeNull();
  });

  it("names categories in English from the node, else from the products", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "en");
    renderPanel({ initial: { category: "12" } });
    expect(screen.getByRole("button", { name: "Brakes" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Oil filters" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Motor" })).toBeTruthy();
  });

  it("says so when there are no categories", () => {
    renderPanel({ list: [{ id: 9, codigo: "Z" }] });
    expect(screen.getByText("Nenhuma categoria disponível.")).toBeTruthy();
  });

  it("resets everything but the stored sort order", () => {
    localStorage.setItem(SORT_FIELD_KEY, "code");
    renderPanel({ initial: { search: "a", montadora: "FIAT", category: "12", sortField: "title" } });
    expect(latest.filters.sortField).toBe("code");
    fireEvent.click(screen.getByRole("button", { name: "Resetar Filtro" }));
    expect(latest.filters).toEqual({ ...DEFAULT_FILTERS, sortField: "code" });
    expect(screen.getByTestId("resets").textContent).toBe("1");
  });

  it("reads restored filters through the cleaning, so wrong types fall back instead of crashing", () => {
    localStorage.setItem(SORT_FIELD_KEY, "code");
    renderPanel({ initial: { category: 12, montadora: null, modelo: ["Uno"], ano: 2014, catalogo: "Nakata", searchMode: "vin", sortField: "title" } });
    expect(latest.filters).toEqual({ ...DEFAULT_FILTERS, category: "12", catalogo: "Nakata", sortField: "code" });
  });

  it("calls the screen's reset", () => {
    const onReset = vi.fn();
    renderPanel({ onReset });
    fireEvent.click(screen.getByRole("button", { name: "Resetar Filtro" }));
    expect(onReset).toHaveBeenCalledTimes(1);
  });

  it("clears maker, model and year together when a new search leaves none of their products", () => {
    const view = renderPanel({ initial: { montadora: "FIAT", modelo: "UNO", ano: "2015", catalogo: "Nakata" } });
    expect(latest.filters).toMatchObject({ montadora: "FIAT", modelo: "UNO", ano: "2015" });
    act(() => {
      view.rerender(
        <I18nProvider>
          <Harness initial={{}} globalSearch="pastilha" />
        </I18nProvider>,
      );
    });
    expect(latest.filters).toMatchObject({ montadora: "", modelo: "", ano: "", catalogo: "" });
  });
});
