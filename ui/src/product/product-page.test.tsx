import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProductRecord } from "../records/product";

const catalog = {
  company: { id: 7, nome: "Acme Peças", slug: "acme" } as Record<string, unknown> | null,
  products: [] as ProductRecord[],
  categories: [],
  totalProducts: 0,
  loading: false,
  error: null as string | null,
};
const refresh = vi.fn(async () => undefined);
vi.mock("../data/app-data-provider", () => ({
  useAppData: () => ({ ...catalog, refresh, loadPhase: "idle" }),
}));
const network = vi.hoisted(() => ({ isOnline: true }));
vi.mock("../data/network-provider", () => ({
  useNetwork: () => ({ isOnline: network.isOnline, isChecking: false, testOfflineMode: false, toggleTestOfflineMode: () => undefined, recheck: async () => true }),
}));
vi.mock("../data/offline-sync-provider", () => ({
  useOfflineSync: () => ({ syncing: false, catalogDownloaded: true, sync: async () => undefined, clearOfflineData: async () => undefined }),
  useOfflineSyncProgress: () => ({ status: "idle", phase: "idle", percent: 0, label: "", completed: 0, total: 0 }),
}));
vi.mock("../data/use-product-image", () => ({ useProductImage: () => null }));
// The user button has its own tests and needs the account provider.
vi.mock("../account/user-button", () => ({ UserButton: () => null }));
vi.mock("../data/install-profile", () => ({ getCompanySlug: () => "acme", getCompanyDisplayName: () => "Acme" }));

vi.setConfig({ testTimeout: 30000 });

const { ProductPage } = await import("./product-page");
const { CompareDialog } = await import("./compare-dialog");
const { FavoritesProvider } = await import("../data/favorites-provider");
const { CompareProvider } = await import("../data/compare-provider");
const { I18nProvider } = await import("../i18n/i18n-provider");
const { ThemeProvider } = await import("../components/theme-provider");
const { FontScaleProvider } = await import("../components/font-scale-provider");
const { ToastProvider } = await import("../components/toast-provider");

let home: { state: unknown } | null = null;
function HomeProbe() {
  home = { state: useLocation().state };
  return <p>home</p>;
}

let navigateTo: ReturnType<typeof useNavigate>;
function NavigationProbe() {
  navigateTo = useNavigate();
  return null;
}

function renderPage(path: string) {
  return render(
    <ThemeProvider>
      <FontScaleProvider>
        <I18nProvider>
          <ToastProvider>
            <FavoritesProvider>
              <CompareProvider>
                <MemoryRouter initialEntries={[path]}>
                  <NavigationProbe />
                  <Routes>
                    <Route path="/" element={<HomeProbe />} />
                    <Route path="/produto/:productId" element={<ProductPage />} />
                  </Routes>
                </MemoryRouter>
                <CompareDialog />
              </CompareProvider>
            </FavoritesProvider>
          </ToastProvider>
        </I18nProvider>
      </FontScaleProvider>
    </ThemeProvider>,
  );
}

const images = (count: number) => Array.from({ length: count }, (_, i) => ({ webp: `https://img.example/${i + 1}.webp` }));
const item = (id: number, extra: Partial<ProductRecord> = {}): ProductRecord => ({
  id,
  slug: `peca-${id}`,
  codigo: `RF-${id}`,
  titulo: `Peça ${id}`,
  catalogo: "Cofap",
  categoria: "Filtros",
  produtos_aplicacoes: [{ montadora: "Fiat", modelo: "Uno", anos: "2014" }],
  ...extra,
});

beforeEach(() => {
  localStorage.clear();
  network.isOnline = true;
  home = null;
  catalog.company = { id: 7, nome: "Acme Peças", slug: "acme" };
  Object.assign(catalog, {
    products: [
      item(1, { produtos_imagens: images(3), oem: [{ codigo: "A1,B2" }], produtos_adicionais: [{ titulo: "Material", texto: "Aço" }] }),
      item(2, { produtos_aplicacoes: [{ montadora: "Fiat", modelo: "Uno", anos: "2010" }, { montadora: "VW", anos: "2010" }], produtos_adicionais: [{ titulo: "material", texto: "Borracha" }] }),
      item(3),
      item(4),
      item(5),
    ],
    loading: false,
    error: null,
  });
});
afterEach(cleanup);

describe("page states", () => {
  it("shows the full-window spinner while loading without a company", () => {
    Object.assign(catalog, { company: null, loading: true });
    renderPage("/produto/1");
    expect(screen.getByText("Carregando produto...")).toBeTruthy();
  });
  it("offers a retry when loading failed without a company", () => {
    Object.assign(catalog, { company: null, error: "Erro ao carregar produtos (500)" });
    renderPage("/produto/1");
    fireEvent.click(screen.getByRole("button", { name: "Tentar novamente" }));
    expect(screen.getByText("Erro ao carregar produtos (500)")).toBeTruthy();
    expect(refresh).toHaveBeenCalled();
  });
  it.each(["/produto/999", "/produto/nada", "/produto/0"])("%s is not found and never falls back", (path) => {
    renderPage(path);
    expect(screen.getByText("Produto não encontrado")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Voltar aos produtos" }).getAttribute("href")).toBe("/");
  });
  it("finds a product by slug", () => {
    renderPage("/produto/peca-3");
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("PEÇA 3");
  });
});

describe("product detail", () => {
  it.each([
    ["online: the product's own store links", true, { links_compras: [{ link: "https://loja.example/rf-1", loja: "Loja A" }] }, ["https://loja.example/rf-1"]],
    ["online: the official store when the product has none", true, { links_compras: "https://not-a-list.example" }, ["https://oficial.example/RF-1?sb=storefront_url#D[RF-1]"]],
    ["offline: no purchase link at all", false, { links_compras: [{ link: "https://loja.example/rf-1" }] }, []],
  ])("%s", (_case, online, extra, addresses) => {
    network.isOnline = online;
    catalog.company = { id: 7, nome: "Acme Peças", slug: "acme", loja_oficial: "https://oficial.example/" };
    catalog.products = [item(1, extra as Partial<ProductRecord>)];
    renderPage("/produto/1");
    const shown = [...document.querySelectorAll("[data-purchase-link]")].map((link) => link.getAttribute("data-purchase-link"));
    expect(shown).toEqual(addresses);
  });

  it("keeps the open tab when moving to another product that has it", () => {
    catalog.products = [item(1, { texto: "<p>um</p>" }), item(2, { texto: "<p>dois</p>" }), item(3)];
    renderPage("/produto/1");
    fireEvent.click(document.querySelector('[data-tab="descricao"]')!);
    act(() => navigateTo("/produto/2"));
    expect(document.querySelector("[data-tab-content]")?.getAttribute("data-tab-content")).toBe("descricao");
    expect(document.querySelector("[data-rich-text]")?.textContent).toBe("dois");
  });

  it("steps through the gallery in the viewer, wrapping round, and keeps the header in step", () => {
    renderPage("/produto/1");
    fireEvent.click(screen.getByRole("button", { name: "Ampliar imagem do produto" }));
    const counter = () => document.querySelector("[data-viewer-counter]")?.textContent;
    expect(counter()).toBe("1 / 3");
    const key = (name: string) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: name })));
    key("ArrowLeft");
    expect(counter()).toBe("3 / 3");
    key("ArrowRight");
    key("ArrowRight");
    expect(counter()).toBe("2 / 3");
    key("Escape");
    expect(document.querySelector("[data-image-viewer]")).toBeNull();
    expect(document.querySelector("[data-gallery-image]")?.getAttribute("src")).toBe("https://img.example/2.webp");
  });

  it("shows one tab alone without a tab bar", () => {
    renderPage("/produto/3");
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(document.querySelector("[data-tab-content]")?.getAttribute("data-tab-content")).toBe("aplicacoes");
  });

  it("opens the compatible products of an application; no model finds none", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      renderPage("/produto/2");
      const rows = screen.getAllByRole("button", { name: /Ver produtos compatíveis/ });
      fireEvent.click(rows[0]);
      const dialog = screen.getByRole("dialog", { name: "Produtos compatíveis com FIAT - Uno" });
      expect(within(dialog).getByText("2010 • 5 produtos compatíveis")).toBeTruthy();
      fireEvent.change(within(dialog).getByRole("searchbox"), { target: { value: " zzz " } });
      await act(async () => void vi.advanceTimersByTime(260));
      expect(within(dialog).getByText('Nenhum produto encontrado para "zzz".')).toBeTruthy();
      fireEvent.click(within(dialog).getByRole("button", { name: "Fechar" }));
      const vwRow = [...document.querySelectorAll<HTMLElement>("[data-application-row]")].at(-1)!;
      expect(fireEvent.keyDown(vwRow, { key: " " })).toBe(false);
      expect(screen.getByText("Nenhum produto compatível encontrado para este veículo.")).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });

  it("saves, compares up to four and lays out the comparison", () => {
    renderPage("/produto/1");
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    expect(screen.getByRole("button", { name: "Salvo" })).toBeTruthy();
    expect(JSON.parse(localStorage.getItem("zelvo-desktop-favorites-acme") ?? "[]")).toEqual([1]);
    fireEvent.click(screen.getByRole("button", { name: "Comparar" }));
    expect(document.querySelector("[data-compare-count]")?.textContent).toBe("1/4");
    expect(document.querySelectorAll("[data-compare-slot='']")).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Comparar 1 produtos" }));
    const dialog = screen.getByRole("dialog", { name: "Comparação de produtos" });
    expect(within(dialog).getByText("1 item")).toBeTruthy();
    expect(dialog.querySelectorAll("[data-compare-column]")).toHaveLength(1);
    expect(within(dialog).getByText("Material")).toBeTruthy();
  });
});

describe("ways home", () => {
  it.each([
    ["the back button", () => fireEvent.click(screen.getByRole("button", { name: "Voltar" })), null],
    ["the favourites toggle", () => fireEvent.click(screen.getByRole("button", { name: "Favoritos" })), "favorites"],
  ])("%s", (_name, act, expected) => {
    renderPage("/produto/1");
    act();
    expect(screen.getByText("home")).toBeTruthy();
    if (expected === null) expect(home?.state).toBeNull();
    else expect(home?.state).toMatchObject({ search: "", showFavorites: true, filters: { montadora: "", sortField: "access" } });
  });
});
