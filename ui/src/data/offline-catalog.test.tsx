import { act, cleanup, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHost, product, type FakeHost } from "../../tests/support/fake-host";

let host: FakeHost = createFakeHost();
vi.mock("../host/invoke", async (original) => ({
  ...(await original<typeof import("../host/invoke")>()),
  invoke: (command: string, args?: Record<string, unknown>) => host.invoke(command, args),
  isDesktop: () => true,
}));
vi.mock("./install-profile", () => ({ getCompanySlug: () => "acme", getCompanyDisplayName: () => "Acme" }));
// Every record the engine passes on to the provider, in order (renders may merge several).
let history: import("./catalog-sync").SyncProgress[] = [];
vi.mock("./catalog-sync", async (original) => {
  const engine = await original<typeof import("./catalog-sync")>();
  return {
    ...engine,
    runCatalogSync: (onProgress: (record: import("./catalog-sync").SyncProgress) => void, ...rest: [never, never]) =>
      engine.runCatalogSync((record) => {
        history.push(record);
        onProgress(record);
      }, ...rest),
  };
});

const { AppDataProvider, useAppData } = await import("./app-data-provider");
const { OfflineSyncProvider, useOfflineSync, useOfflineSyncProgress, VERSION_CHECK_INTERVAL_MS } = await import(
  "./offline-sync-provider"
);
const { NetworkProvider } = await import("./network-provider");
const { forgetStartupLoad } = await import("./catalog-loader");
const { forgetKnownSnapshot, readFirstScreenAhead } = await import("./catalog-snapshot");

const SNAPSHOT_KEY = "products_acme";
const STATUS_KEY = "catalog_sync_status_acme";

let operations: ReturnType<typeof useOfflineSync> | null = null;

function Probe() {
  const data = useAppData();
  const progress = useOfflineSyncProgress();
  operations = useOfflineSync();
  return (
    <div>
      <span data-testid="count">{data.products.length}</span>
      <span data-testid="first">{data.firstScreen.length}</span>
      <span data-testid="categories">{data.categories.length}</span>
      <span data-testid="company">{String(data.company?.nome ?? "")}</span>
      <span data-testid="loading">{String(data.loading)}</span>
      <span data-testid="error">{data.error ?? ""}</span>
      <span data-testid="sync">{progress.status}</span>
      <span data-testid="label">{progress.label}</span>
      <span data-testid="downloaded">{String(operations.catalogDownloaded)}</span>
    </div>
  );
}

function renderCatalog() {
  return render(
    <NetworkProvider>
      <AppDataProvider>
        <OfflineSyncProvider>
          <Probe />
        </OfflineSyncProvider>
      </AppDataProvider>
    </NetworkProvider>,
  );
}

const text = (id: string) => screen.getByTestId(id).textContent;
const labels = () => history.map((p) => `${p.percent} ${p.label}`);
const productRequests = () => host.calls.filter((c) => String(c.args.url).includes("/products/")).length;

function storeDownloaded(version: number, products = [product(1), product(2)]) {
  const company = { ...host.server.company, versao: version, nome: "Guardada" };
  host.store.set(SNAPSHOT_KEY, JSON.stringify({ company, products, categories: [{ id_categoria: 1 }], totalProducts: products.length }));
  host.store.set(STATUS_KEY, JSON.stringify({ companySlug: "acme", completedAt: "2026-01-01T00:00:00.000Z", productCount: products.length, catalogVersion: version }));
}

beforeEach(() => {
  host = createFakeHost();
  forgetKnownSnapshot();
  history = [];
  operations = null;
  forgetStartupLoad();
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("accessors outside their providers", () => {
  it.each([
    ["useAppData", () => useAppData(), "useAppData deve ser usado dentro de AppDataProvider"],
    ["useOfflineSync", () => useOfflineSync(), "useOfflineSync deve ser usado dentro de OfflineSyncProvider"],
    ["useOfflineSyncProgress", () => useOfflineSyncProgress(), "useOfflineSyncProgress deve ser usado dentro de OfflineSyncProvider"],
  ] as [string, () => unknown, string][])("%s fails with its fixed message", (_name, hook, message) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(hook)).toThrow(message);
  });
});

describe("start-up", () => {
  it("shows the stored catalogue at once with no network, and asks for nothing more", async () => {
    storeDownloaded(3);
    host.server.online = false;
    renderCatalog();
    await waitFor(() => expect(text("count")).toBe("2"));
    expect(text("company")).toBe("Guardada");
    expect(text("error")).toBe("");
    await waitFor(() => expect(text("loading")).toBe("false"));
    expect(productRequests()).toBe(0);
  });

  it("shows the stored first screen while the whole catalogue is read, then the catalogue", async () => {
    storeDownloaded(3, [product(1), product(2), product(3)]);
    host.store.set("catalog_first_screen_acme", JSON.stringify({ company: { id: 7, nome: "Primeira" }, totalProducts: 3, products: [product(1)] }));
    host.server.online = false;
    let release = () => {};
    const whole = new Promise<void>((done) => (release = done));
    const real = host.invoke;
    host.invoke = async (command, args) => {
      if (command === "get_app_cache" && args?.key === SNAPSHOT_KEY) await whole;
      return real(command, args);
    };
    renderCatalog();
    await waitFor(() => expect(text("first")).toBe("1"));
    expect([text("company"), text("count"), text("loading")]).toEqual(["Primeira", "0", "true"]);
    release();
    await waitFor(() => expect(text("count")).toBe("3"));
    expect([text("first"), text("company")]).toEqual(["0", "Guardada"]);
  });

  it("a first screen read ahead is there in the first render", async () => {
    storeDownloaded(3, [product(1), product(2), product(3)]);
    host.store.set("catalog_first_screen_acme", JSON.stringify({ company: { id: 7, nome: "Primeira" }, totalProducts: 3, products: [product(1), product(2)] }));
    host.server.online = false;
    await readFirstScreenAhead();
    renderCatalog();
    expect([text("first"), text("company"), text("count")]).toEqual(["2", "Primeira", "0"]);
    await waitFor(() => expect(text("count")).toBe("3"));
    expect(text("first")).toBe("0");
    // The load took the read made ahead.
    expect(host.calls.filter((c) => c.command === "get_app_cache" && c.args.key === "catalog_first_screen_acme")).toHaveLength(1);
  });

  it("a first screen without its catalogue, offline: the failure shows, with no company", async () => {
    localStorage.setItem("offline_mode_acme", "1");
    host.store.set("catalog_first_screen_acme", JSON.stringify({ company: { id: 7, nome: "Primeira" }, totalProducts: 3, products: [product(1)] }));
    renderCatalog();
    await waitFor(() => expect(text("error")).toBe("Nenhum dado salvo localmente para esta empresa."));
    expect([text("company"), text("first"), text("loading")]).toEqual(["", "0", "false"]);
  });

  it("fails with the fixed message and asks nothing without a snapshot in forced offline mode", async () => {
    localStorage.setItem("offline_mode_acme", "1");
    renderCatalog();
    await waitFor(() => expect(text("error")).toBe("Nenhum dado salvo localmente para esta empresa."));
    expect(text("loading")).toBe("false");
    expect(host.count("http_request")).toBe(0);
  });

  it("shows the request's message when the server fails on a first start", async () => {
    host.server.faults.products = 503;
    renderCatalog();
    await waitFor(() => expect(text("error")).toBe("Erro ao carregar produtos (503)"));
    // The company is shown, so the automatic download tries again and fails the same way:
    // at most the company is stored, never a catalogue counted as downloaded.
    await waitFor(() => expect(text("sync")).toBe("error"));
    expect(JSON.parse(host.store.get(SNAPSHOT_KEY) ?? '{"products": []}').products).toEqual([]);
    expect(host.store.has(STATUS_KEY)).toBe(false);
  });

  it("a failed category fetch still shows the products, and the tree is fetched again once loading ends", async () => {
    host.server.failOnce.add("categories");
    renderCatalog();
    await waitFor(() => expect(text("count")).toBe("3"));
    await waitFor(() => expect(text("categories")).toBe("1"));
    expect(host.calls.filter((c) => String(c.args.url).includes("/categories/")).length).toBeGreaterThanOrEqual(2);
  });

  it("takes a stored company with zero products for no catalogue", async () => {
    storeDownloaded(3, []);
    renderCatalog();
    await waitFor(() => expect(text("count")).toBe("3"));
    expect(productRequests()).toBeGreaterThan(0);
  });

  it("downloads, stores, then fetches the pictures and records the download; progress resets after 2500 ms", async () => {
    renderCatalog();
    await waitFor(() => expect(text("count")).toBe("3"));
    expect(JSON.parse(host.store.get(SNAPSHOT_KEY)!).products).toHaveLength(3);
    await waitFor(() => expect(text("sync")).toBe("completed"));
    expect(labels()).toEqual([
      "3 Salvando logotipo e identidade visual...",
      "15 Baixando imagens dos produtos...",
      "43 Baixando imagens... 1/3",
      "72 Baixando imagens... 2/3",
      "100 Baixando imagens... 3/3",
      "100 Sincronização concluída",
    ]);
    expect(text("downloaded")).toBe("true");
    expect(JSON.parse(host.store.get(STATUS_KEY)!)).toMatchObject({ companySlug: "acme", productCount: 3, catalogVersion: 3 });
    expect(JSON.parse(host.store.get(SNAPSHOT_KEY)!).products[2].image_local).toBe("local:product:7:103");
    await waitFor(() => expect(text("sync")).toBe("idle"), { timeout: 4000 });
  });

  it("a status of another company does not count: the pictures are fetched again", async () => {
    storeDownloaded(3);
    host.store.set(STATUS_KEY, JSON.stringify({ companySlug: "other", completedAt: "x", productCount: 2 }));
    renderCatalog();
    await waitFor(() => expect(text("sync")).toBe("completed"));
    expect(labels()[0]).toBe("3 Salvando logotipo e identidade visual...");
  });
});

describe("catalogue version", () => {
  it("a new version on the server triggers a full download at activation", async () => {
    storeDownloaded(3);
    host.server.company = { ...host.server.company, versao: 4 };
    renderCatalog();
    await waitFor(() => expect(text("sync")).toBe("completed"));
    expect(labels()[0]).toBe("0 Baixando dados da empresa...");
    expect(text("count")).toBe("3");
    expect(JSON.parse(host.store.get(STATUS_KEY)!).catalogVersion).toBe(4);
  });

  it("the same version downloads nothing; a change is found by the check five minutes later", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    storeDownloaded(3);
    renderCatalog();
    await waitFor(() => expect(host.count("save_company_brand_asset")).toBeGreaterThan(0));
    await new Promise((r) => setTimeout(r, 50));
    expect(productRequests()).toBe(0);
    expect(text("sync")).toBe("idle");

    host.server.company = { ...host.server.company, versao: "5" };
    await act(async () => {
      vi.advanceTimersByTime(VERSION_CHECK_INTERVAL_MS);
    });
    await waitFor(() => expect(text("sync")).toBe("completed"));
    expect(productRequests()).toBe(1);
    expect(JSON.parse(host.store.get(STATUS_KEY)!).catalogVersion).toBe(5);
  });
});

describe("reload", () => {
  it("removes everything and downloads it again", async () => {
    storeDownloaded(3);
    host.files.set("products/7/1/main.webp", "old");
    renderCatalog();
    await waitFor(() => expect(text("count")).toBe("2"));
    await waitFor(() => expect(text("downloaded")).toBe("true"));
    history = [];
    let release = () => {};
    host.held.set("clear_asset_cache", new Promise<void>((r) => (release = r)));
    let clearing: Promise<void> = Promise.resolve();
    act(() => {
      clearing = operations!.clearOfflineData();
    });
    await waitFor(() => expect(text("label")).toBe("Removendo dados locais..."));
    expect(text("sync")).toBe("syncing");
    host.held.clear();
    release();
    await act(() => clearing);
    expect(labels()[0]).toBe("0 Baixando dados da empresa...");
    expect(text("count")).toBe("3");
    expect(host.calls.some((c) => c.command === "clear_asset_cache")).toBe(true);
    expect(host.files.get("products/7/1/main.webp")).toBe(undefined);
    expect(host.files.has("products/7/101/main.webp")).toBe(true);
  });

  it("stops at a failing clearing with its message", async () => {
    storeDownloaded(3);
    renderCatalog();
    await waitFor(() => expect(text("downloaded")).toBe("true"));
    await waitFor(() => expect(text("sync")).toBe("idle"));
    host.failing.set("clear_asset_cache", "Permission denied");
    await act(async () => {
      await operations!.clearOfflineData();
    });
    expect(text("error")).toBe("Erro ao remover dados locais");
    expect(text("count")).toBe("2");
    expect(productRequests()).toBe(0);
  });

  it("while unreachable removes the data and says so", async () => {
    storeDownloaded(3);
    host.server.online = false;
    renderCatalog();
    await waitFor(() => expect(text("count")).toBe("2"));
    await act(async () => {
      await operations!.clearOfflineData();
    });
    expect(text("count")).toBe("0");
    expect(text("error")).toBe("Sem conexão com a internet para baixar novamente.");
    expect([text("sync"), text("label")]).toEqual(["error", "Sem conexão com a internet para baixar novamente."]);
    expect(host.store.has(SNAPSHOT_KEY)).toBe(false);
    expect(text("downloaded")).toBe("false");
  });
});
