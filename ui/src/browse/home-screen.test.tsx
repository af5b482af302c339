import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProductRecord } from "../records/product";

// The catalogue as the providers would hold it; tests change it before rendering.
const catalog = {
  company: { id: 7, nome: "Acme Peças", slug: "acme" } as Record<string, unknown> | null,
  products: [] as ProductRecord[],
  categories: [],
  totalProducts: 0,
  firstScreen: [] as ProductRecord[],
  loading: false,
  error: null as string | null,
};
vi.mock("../data/app-data-provider", () => ({
  useAppData: () => ({ ...catalog, refresh: async () => undefined, loadPhase: "idle" }),
}));
vi.mock("../data/network-provider", () => ({
  useNetwork: () => ({ isOnline: true, isChecking: false, testOfflineMode: false, toggleTestOfflineMode: () => undefined, recheck: async () => true }),
}));
vi.mock("../data/offline-sync-provider", () => ({
  useOfflineSync: () => ({ syncing: false, catalogDownloaded: true, sync: async () => undefined, clearOfflineData: async () => undefined }),
  useOfflineSyncProgress: () => ({ status: "idle", phase: "idle", percent: 0, label: "", completed: 0, total: 0 }),
}));
vi.mock("../data/use-product-image", () => ({ useProductImage: () => null }));
// Every card render reads its display title once: counting the reads counts the renders.
const titleReads = vi.hoisted(() => ({ count: 0 }));
vi.mock("../records/catalog-texts", async (original) => {
  const texts = await original<typeof import("../records/catalog-texts")>();
  return { ...texts, displayTitle: (...args: Parameters<typeof texts.displayTitle>) => (titleReads.count++, texts.displayTitle(...args)) };
});
// The plate server: answers the one plate it knows.
const plateServer = vi.hoisted(() => ({ calls: [] as string[] }));
vi.mock("../data/plate-lookup", async (original) => {
  const real = await original<typeof import("../data/plate-lookup")>();
  return {
    ...real,
    requestVehicle: async (plate: string) => {
      plateServer.calls.push(plate);
      if (plate !== "ABC1D23") throw new Error("Placa não encontrada.");
      return { placa: "ABC1D23", montadora: "Volkswagen", modelo: "Gol", ano: "2015" };
    },
  };
});
// The user button has its own tests and needs the account provider.
vi.mock("../account/user-button", () => ({ UserButton: () => null }));
vi.mock("../data/install-profile", () => ({ getCompanySlug: () => "acme", getCompanyDisplayName: () => "Acme" }));

// Rendering a hundred cards in jsdom takes seconds on a loaded machine.
vi.setConfig({ testTimeout: 30000 });

const { HomeScreen, SEARCH_DEBOUNCE_MS } = await import("./home-screen");
const { FavoritesProvider } = await import("../data/favorites-provider");
const { CompareProvider } = await import("../data/compare-provider");
const { I18nProvider } = await import("../i18n/i18n-provider");
const { ThemeProvider } = await import("../components/theme-provider");
const { FontScaleProvider } = await import("../components/font-scale-provider");
const { ToastProvider } = await import("../components/toast-provider");
const { SESSION_SNAPSHOT_KEY, VIEW_MODE_KEY } = await import("./navigation-state");

// The marker rows the listing watches; a test brings the newest one into range.
const observers: { callback: IntersectionObserverCallback; targets: Element[] }[] = [];
class FakeIntersectionObserver {
  entry: { callback: IntersectionObserverCallback; targets: Element[] };
  constructor(callback: IntersectionObserverCallback) {
    this.entry = { callback, targets: [] };
    observers.push(this.entry);
  }
  observe(target: Element) {
    this.entry.targets.push(target);
  }
  disconnect() {
    observers.splice(observers.indexOf(this.entry), 1);
  }
  unobserve() {}
  takeRecords() {
    return [];
  }
}

function scrollMarkerIntoRange() {
  const live = observers.filter((observer) => observer.targets.some((target) => target.isConnected));
  act(() => {
    for (const observer of live) {
      observer.callback(observer.targets.map((target) => ({ isIntersecting: true, target }) as unknown as IntersectionObserverEntry), {} as IntersectionObserver);
    }
  });
}

const item = (id: number, extra: Partial<ProductRecord> = {}): ProductRecord => ({
  id,
  codigo: `RF-${id}`,
  titulo: `Peça ${id}`,
  catalogo: id % 2 ? "Cofap" : "Nakata",
  produtos_aplicacoes: [{ montadora: "Fiat", modelo: "Uno", anos: "2014" }],
  ...extra,
});

let navigateTo: ReturnType<typeof useNavigate>;
function NavigationProbe() {
  navigateTo = useNavigate();
  return null;
}

function homeTree(state?: unknown) {
  return (
    <ThemeProvider>
      <FontScaleProvider>
        <I18nProvider>
          <ToastProvider>
          <FavoritesProvider>
            <CompareProvider>
              <MemoryRouter initialEntries={[{ pathname: "/", state }]}>
                <NavigationProbe />
                <Routes>
                  <Route path="/" element={<HomeScreen />} />
                  <Route path="/produto/:id" element={<p>produto</p>} />
                </Routes>
              </MemoryRouter>
            </CompareProvider>
          </FavoritesProvider>
          </ToastProvider>
        </I18nProvider>
      </FontScaleProvider>
    </ThemeProvider>
  );
}

function renderHome(state?: unknown) {
  return render(homeTree(state));
}

const count = () => Number(document.querySelector("[data-result-count]")?.getAttribute("data-result-count"));
const cards = () => document.querySelectorAll("[data-card], [data-summary-row]").length;
const closeWelcome = () => fireEvent.click(screen.getByText("Ver todos os produtos"));
const selected = () => document.querySelector("[data-summary-row][aria-current=true]")?.getAttribute("data-product-id");
/** A brand button of the panel, its (initially closed) section opened first. */
function brandButton(name: string) {
  const section = screen.getByRole("button", { name: "Marcas" });
  if (section.getAttribute("aria-expanded") !== "true") fireEvent.click(section);
  return screen.getByRole("button", { name });
}
const topField = () => within(document.querySelector("[data-top-search]") as HTMLElement).getByRole("searchbox");

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  observers.length = 0;
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  Object.assign(catalog, { products: Array.from({ length: 100 }, (_, i) => item(i + 1)), totalProducts: 250, firstScreen: [], loading: false, error: null });
  catalog.company = { id: 7, nome: "Acme Peças", slug: "acme" };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("home screen", () => {
  it("counts the company's total at first, the filtered list once the debounced panel search applies", () => {
    vi.useFakeTimers();
    renderHome();
    closeWelcome();
    expect(count()).toBe(250);
    fireEvent.change(screen.getByPlaceholderText("Digite o SKU..."), { target: { value: "RF-7" } });
    // Typed but not yet applied: the count is the (still unfiltered) list, and the spinner shows.
    expect(count()).toBe(100);
    expect(document.querySelector("[data-search-pending]")).not.toBeNull();
    act(() => vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS));
    expect(document.querySelector("[data-search-pending]")).toBeNull();
    expect(count()).toBeLessThan(100);
    expect(document.querySelector("[data-product-id]")?.getAttribute("data-product-id")).toBe("7");
  });

  it("applies a top-bar search only when submitted, records it, and an empty submit clears it", () => {
    renderHome();
    closeWelcome();
    const field = topField();
    fireEvent.change(field, { target: { value: "  RF-42 " } });
    expect(count()).toBe(250);
    fireEvent.submit(field.closest("form")!);
    expect(count()).toBe(1);
    expect(JSON.parse(localStorage.getItem("zelvo-desktop:recent-searches:acme")!)).toEqual(["RF-42"]);
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.submit(field.closest("form")!);
    expect(count()).toBe(250);
    expect(JSON.parse(localStorage.getItem("zelvo-desktop:recent-searches:acme")!)).toEqual(["RF-42"]);
  });

  it("shows a long catalogue at once and answers a search made while its indexes are prepared", async () => {
    catalog.products = Array.from({ length: 400 }, (_, i) => item(i + 1));
    renderHome();
    closeWelcome();
    expect(cards()).toBe(48);
    const field = topField();
    fireEvent.change(field, { target: { value: "RF-42" } });
    fireEvent.submit(field.closest("form")!);
    // The answer waits for the indexes: the list shown stays, marked pending, never empty.
    expect(cards()).toBe(48);
    expect(document.querySelector("[data-search-pending]")).not.toBeNull();
    expect(screen.queryByText("Nenhum produto encontrado")).toBeNull();
    await waitFor(() => expect(count()).toBe(1), { timeout: 20_000 });
    expect(document.querySelector("[data-product-id]")?.getAttribute("data-product-id")).toBe("42");
    expect(document.querySelector("[data-search-pending]")).toBeNull();
    // The manufacturer options come with the indexes.
    expect(screen.getByRole("option", { name: "FIAT" })).toBeTruthy();
  });

  it("renders 48, 96, then 100 cards while scrolling, and starts again at 48 in another view", () => {
    renderHome();
    closeWelcome();
    expect(cards()).toBe(48);
    expect(screen.getByText("Carregando mais... (48 de 100)")).toBeTruthy();
    scrollMarkerIntoRange();
    expect(cards()).toBe(96);
    scrollMarkerIntoRange();
    expect(cards()).toBe(100);
    expect(document.querySelector("[data-loading-more]")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Lista" }));
    expect(document.querySelectorAll("[data-card=list]").length).toBe(48);
    expect(localStorage.getItem(VIEW_MODE_KEY)).toBe("list");
  });

  it("re-renders a card only when its own product, highlight or marks change", () => {
    renderHome();
    closeWelcome();
    titleReads.count = 0;
    // Typing in the top bar re-renders the screen, never the cards.
    fireEvent.change(topField(), { target: { value: "pastilha" } });
    fireEvent.focus(topField());
    expect(titleReads.count).toBe(0);
    // A star changes that card alone.
    fireEvent.click(within(document.querySelector('[data-product-id="3"]')!).getByRole("button", { name: "Adicionar aos favoritos" }));
    expect(titleReads.count).toBe(1);
  });

  describe("favourites mode", () => {
    it("shows the no-favourites text with no favourite at all, even with a search", () => {
      renderHome({ search: "RF-1", showFavorites: true });
      closeWelcome();
      expect(screen.getByText("Nenhum favorito salvo")).toBeTruthy();
      expect(count()).toBe(0);
    });

    it("lists starred products in catalogue order, counts them and badges 99+ above 99", () => {
      localStorage.setItem("zelvo-desktop-favorites-acme", JSON.stringify([30, 5, 12]));
      renderHome({ showFavorites: true });
      closeWelcome();
      expect([...document.querySelectorAll("[data-card]")].map((card) => card.getAttribute("data-product-id"))).toEqual(["5", "12", "30"]);
      expect(count()).toBe(3);
      fireEvent.click(within(document.querySelector('[data-product-id="12"]')!).getByRole("button", { name: "Remover dos favoritos" }));
      expect(count()).toBe(2);
      expect(JSON.parse(localStorage.getItem("zelvo-desktop-favorites-acme")!)).toEqual([30, 5]);
      cleanup();

      localStorage.setItem("zelvo-desktop-favorites-acme", JSON.stringify(Array.from({ length: 150 }, (_, i) => i + 1)));
      renderHome();
      expect(document.querySelector("[data-favorites-badge]")?.textContent).toBe("99+");
    });

    it("shows the no-match text when favourites exist but none matches the search", () => {
      localStorage.setItem("zelvo-desktop-favorites-acme", JSON.stringify([5]));
      renderHome({ showFavorites: true, search: "RF-42" });
      closeWelcome();
      expect(screen.getByText("Nenhum favorito corresponde à busca atual.")).toBeTruthy();
    });
  });

  describe("summary view", () => {
    it("selects the first product, moves with the arrow keys, stops at the ends, and ignores arrows typed in a field", () => {
      catalog.products = catalog.products.slice(0, 3);
      renderHome({ viewMode: "resumida" });
      closeWelcome();
      expect(selected()).toBe("1");
      for (const [key, expected] of [["ArrowDown", "2"], ["ArrowDown", "3"], ["ArrowDown", "3"], ["ArrowUp", "2"], ["ArrowUp", "1"], ["ArrowUp", "1"]]) {
        fireEvent.keyDown(document.body, { key });
        expect(selected()).toBe(expected);
      }
      fireEvent.keyDown(topField(), { key: "ArrowDown" });
      expect(selected()).toBe("1");
      expect(screen.queryByText("Selecione um produto na lista para ver os detalhes.")).toBeNull();
    });

    it("renders far enough to include a selected product beyond the first 48", () => {
      renderHome({ viewMode: "resumida", selectedProductId: 70 });
      closeWelcome();
      expect(selected()).toBe("70");
      expect(cards()).toBe(70);
    });

    it("leaving the summary clears the selection", () => {
      renderHome({ viewMode: "resumida", selectedProductId: 4 });
      closeWelcome();
      fireEvent.click(screen.getByRole("button", { name: "Grade" }));
      expect(JSON.parse(sessionStorage.getItem(SESSION_SNAPSHOT_KEY)!).selectedProductId).toBeNull();
    });
  });

  describe("navigation and the session snapshot", () => {
    it("keeps the snapshot current and restores it on an entry with restore, without the welcome", () => {
      renderHome();
      closeWelcome();
      fireEvent.change(topField(), { target: { value: "RF-2" } });
      fireEvent.submit(topField().closest("form")!);
      fireEvent.click(screen.getByRole("button", { name: "Resumida" }));
      fireEvent.click(brandButton("Nakata"));
      const stored = JSON.parse(sessionStorage.getItem(SESSION_SNAPSHOT_KEY)!);
      expect(stored).toMatchObject({ search: "RF-2", viewMode: "resumida", showFavorites: false, filters: { catalogo: "Nakata" } });
      const selection = stored.selectedProductId;
      expect(typeof selection).toBe("number");
      cleanup();

      renderHome({ restore: true });
      expect(document.querySelector("[data-welcome-overlay]")).toBeNull();
      expect((topField() as HTMLInputElement).value).toBe("RF-2");
      expect(screen.getByRole("button", { name: "Resumida" }).getAttribute("aria-pressed")).toBe("true");
      expect(brandButton("Nakata").getAttribute("aria-pressed")).toBe("true");
      expect(selected()).toBe(String(selection));
    });

    it("opens the welcome on an entry without restore and ignores fields of the wrong type", () => {
      sessionStorage.setItem(SESSION_SNAPSHOT_KEY, JSON.stringify({ filters: { catalogo: "Nakata" }, search: "x" }));
      renderHome({ search: 42, viewMode: "tiles", showFavorites: "yes", filters: { catalogo: "Cofap", montadora: 3 } });
      expect(screen.getByRole("dialog", { name: "Como deseja buscar?" })).toBeTruthy();
      closeWelcome();
      expect((topField() as HTMLInputElement).value).toBe("");
      expect(screen.getByRole("button", { name: "Grade" }).getAttribute("aria-pressed")).toBe("true");
      expect(screen.getByRole("button", { name: "Favoritos" }).getAttribute("aria-pressed")).toBe("false");
      expect(brandButton("Cofap").getAttribute("aria-pressed")).toBe("true");
      expect(count()).toBe(50);
    });

    it("applies a further navigation's fields while shown: the logo resets everything", () => {
      renderHome({ search: "RF-3", showFavorites: true, filters: { catalogo: "Cofap" } });
      closeWelcome();
      fireEvent.click(screen.getAllByRole("link", { name: "Ir para página inicial" })[0]);
      expect((topField() as HTMLInputElement).value).toBe("");
      expect(screen.getByRole("button", { name: "Favoritos" }).getAttribute("aria-pressed")).toBe("false");
      expect(count()).toBe(250);
      expect(document.querySelector("[data-welcome-overlay]")).toBeNull();
      act(() => navigateTo("/", { state: { viewMode: "list", search: "RF-100" } }));
      expect(document.querySelectorAll("[data-card=list]").length).toBe(1);
    });

    it("a welcome search applies the text without recording it", () => {
      renderHome();
      const dialog = screen.getByRole("dialog");
      const field = within(dialog).getByRole("searchbox");
      expect(within(dialog).getByRole("button", { name: "Buscar" })).toHaveProperty("disabled", true);
      fireEvent.change(field, { target: { value: " RF-99 " } });
      fireEvent.click(within(dialog).getByRole("button", { name: "Buscar" }));
      expect(document.querySelector("[data-welcome-overlay]")).toBeNull();
      expect((topField() as HTMLInputElement).value).toBe("RF-99");
      expect(count()).toBe(1);
      expect(localStorage.getItem("zelvo-desktop:recent-searches:acme")).toBeNull();
    });
  });

  describe("plate lookup", () => {
    const vehicleBar = () => document.querySelector("[data-testid=identified-vehicle]");
    const plateCard = () => document.querySelector("[data-welcome-plate]") as HTMLElement;

    it("a plate found from the welcome card filters by the vehicle and names it; the logo's navigation clears it", async () => {
      catalog.products = [
        ...Array.from({ length: 3 }, (_, i) => item(i + 1)),
        item(4, { produtos_aplicacoes: [{ montadora: "VOLKSWAGEN", modelo: "GOL", anos: "2015" }] }),
      ];
      renderHome();
      const field = within(plateCard()).getByRole("textbox");
      fireEvent.change(field, { target: { value: "abc1d23" } });
      expect((field as HTMLInputElement).value).toBe("ABC1D23");
      await act(async () => {
        fireEvent.submit(plateCard());
      });
      expect(plateServer.calls).toEqual(["ABC1D23"]);
      expect(document.querySelector("[data-welcome-overlay]")).toBeNull();
      expect(vehicleBar()?.textContent).toContain("VOLKSWAGEN GOL 2015");
      expect(count()).toBe(1);
      expect(document.querySelector("[data-product-id]")?.getAttribute("data-product-id")).toBe("4");

      act(() => navigateTo("/", { state: { search: "", filters: {}, showFavorites: false, clearPlate: true } }));
      expect(vehicleBar()).toBeNull();
    });

    it("a plate not found keeps the welcome open and the filters as they were", async () => {
      plateServer.calls.length = 0;
      renderHome();
      fireEvent.change(within(plateCard()).getByRole("textbox"), { target: { value: "XYZ9999" } });
      await act(async () => {
        fireEvent.submit(plateCard());
      });
      expect(plateServer.calls).toEqual(["XYZ9999"]);
      expect(document.querySelector("[data-welcome-overlay]")).not.toBeNull();
      expect(vehicleBar()).toBeNull();
    });
  });

  describe("loading and error states", () => {
    it.each([
      ["loading without a company: a busy placeholder", { company: null, loading: true }, () => document.querySelector("[aria-busy=true]")],
      ["a failed load without a company: the error and a retry", { company: null, error: "Erro ao carregar produtos (500)" }, () => screen.getByRole("button", { name: "Tentar novamente" }) && screen.getByText("Erro ao carregar produtos (500)")],
      ["a company but no products yet: a spinner", { products: [], loading: true }, () => screen.getByRole("status", { name: "Carregando..." })],
    ])("%s", (_name, state, find) => {
      Object.assign(catalog, state);
      renderHome();
      expect(find()).toBeTruthy();
    });
  });

  describe("the first screen while the stored catalogue is read", () => {
    const first = Array.from({ length: 48 }, (_, i) => item(i + 1));
    const reading = () => Object.assign(catalog, { products: [], firstScreen: first, totalProducts: 20000, loading: true });

    it("shows its cards and the catalogue's total, inert, until the catalogue fills the same elements", () => {
      reading();
      const { rerender } = renderHome();
      const shown = document.querySelector("[data-first-screen]")!;
      expect(shown.hasAttribute("inert")).toBe(true);
      expect(cards()).toBe(48);
      expect(count()).toBe(20000);
      const firstCard = document.querySelector("[data-card]")!;
      expect(firstCard.getAttribute("data-product-id")).toBe("1");

      // The same products in new objects, as the whole catalogue's read gives them.
      Object.assign(catalog, { products: Array.from({ length: 100 }, (_, i) => item(i + 1)), firstScreen: [], totalProducts: 100, loading: false });
      rerender(homeTree());
      expect(document.querySelector("[data-first-screen]")).toBeNull();
      expect(document.querySelector("[inert]")).toBeNull();
      expect(cards()).toBe(48);
      expect(count()).toBe(100);
      // Not built again: the card shown is the one the first screen drew.
      expect(document.querySelector("[data-card]")).toBe(firstCard);
    });

    it("keeps a facet navigated to while the catalogue is read, and it meets the loaded catalogue", () => {
      reading();
      const { rerender } = renderHome();
      expect(cards()).toBe(48);
      act(() => navigateTo("/", { state: { filters: { catalogo: "Cofap" } } }));
      // The first screen no longer stands for what the catalogue will show.
      expect(cards()).toBe(0);
      expect(screen.getByRole("status", { name: "Carregando..." })).toBeTruthy();

      Object.assign(catalog, { products: Array.from({ length: 100 }, (_, i) => item(i + 1)), firstScreen: [], totalProducts: 100, loading: false });
      rerender(homeTree());
      closeWelcome();
      expect(count()).toBe(50);
      expect([...document.querySelectorAll("[data-card]")].every((card) => Number(card.getAttribute("data-product-id")) % 2 === 1)).toBe(true);
    });

    it.each([
      ["favourites mode restored", () => sessionStorage.setItem(SESSION_SNAPSHOT_KEY, JSON.stringify({ filters: {}, showFavorites: true })), { restore: true }],
      ["a search restored", () => sessionStorage.setItem(SESSION_SNAPSHOT_KEY, JSON.stringify({ filters: {}, search: "filtro" })), { restore: true }],
      ["a facet navigated to", () => undefined, { filters: { montadora: "Fiat" } }],
      ["the summary view stored", () => localStorage.setItem(VIEW_MODE_KEY, "resumida"), undefined],
      ["another sort order stored", () => localStorage.setItem("zelvo-desktop-sort-field", "title"), undefined],
    ])("is not shown with %s (the catalogue would show other products): a spinner", (_name, arrange, state) => {
      arrange();
      reading();
      renderHome(state);
      expect(document.querySelector("[data-first-screen]")).toBeNull();
      expect(cards()).toBe(0);
      expect(screen.getByRole("status", { name: "Carregando..." })).toBeTruthy();
    });
  });
});
