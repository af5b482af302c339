import { beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHost, makeServer, product, type FakeHost } from "../../tests/support/fake-host";

let host: FakeHost = createFakeHost();
vi.mock("../host/invoke", async (original) => ({
  ...(await original<typeof import("../host/invoke")>()),
  invoke: (command: string, args?: Record<string, unknown>) => host.invoke(command, args),
  isDesktop: () => true,
}));
vi.mock("./install-profile", () => ({ getCompanySlug: () => "acme", getCompanyDisplayName: () => "Acme" }));

const sync = await import("./catalog-sync");
const { setForcedOffline } = await import("./connectivity");
const { clearImageMemo } = await import("./image-cache");
const { forgetKnownSnapshot } = await import("./catalog-snapshot");
const { createProgressFilter, groupDigits, imagesLabel, readSyncStatus, runCatalogSync, syncPercent, progressRecord } = sync;
type SyncProgress = import("./catalog-sync").SyncProgress;

const STATUS_KEY = "catalog_sync_status_acme";
const SNAPSHOT_KEY = "products_acme";

beforeEach(() => {
  host = createFakeHost();
  forgetKnownSnapshot();
  setForcedOffline(false);
  clearImageMemo();
});

describe("percentage", () => {
  it.each([
    [0, 0, 0, 0],
    [0.5, 0, 0, 3],
    [1, 0, 0, 5],
    [1, 0.5, 0, 10],
    [1, 1, 0, 15],
    [1, 1, 1 / 1234, 15],
    [1, 1, 617 / 1234, 58],
    [1, 1, 1, 100],
    [2, 2, 2, 100],
    [-1, 0, 0, 0],
  ])("company %s, api %s, images %s gives %s%%", (c, a, i, expected) => {
    expect(syncPercent(c, a, i)).toBe(expected);
  });

  it.each([
    [0, "0"],
    [999, "999"],
    [1234, "1.234"],
    [1234567, "1.234.567"],
  ])("%s is written %s", (value, text) => {
    expect(groupDigits(value)).toBe(text);
  });

  it("labels the last of 1234 pictures with Brazilian grouping", () => {
    expect(imagesLabel(1234, 1234)).toBe("Baixando imagens... 1.234/1.234");
  });
});

describe("progress filter", () => {
  const syncing = (percent: number, completed: number) => progressRecord({ status: "syncing", percent, completed });
  it.each<[string, SyncProgress[], number[]]>([
    ["the first record always passes", [syncing(0, 0)], [0]],
    ["a repeat of percent and count is dropped", [syncing(15, 1), syncing(15, 1)], [0]],
    ["a new count at the same percent passes", [syncing(15, 1), syncing(15, 2)], [0, 1]],
    ["a new percent at the same count passes", [syncing(15, 2), syncing(16, 2)], [0, 1]],
    [
      "records that are not syncing always pass",
      [progressRecord({ status: "error", label: "x" }), progressRecord({ status: "error", label: "x" }), progressRecord({ status: "completed", percent: 100 })],
      [0, 1, 2],
    ],
    ["an idle-looking syncing record at -1 start passes", [progressRecord({ status: "syncing", percent: 0, completed: 0 })], [0]],
  ])("%s", (_name, records, passed) => {
    const seen: SyncProgress[] = [];
    const filter = createProgressFilter((record) => seen.push(record));
    records.forEach((record) => filter(record));
    expect(seen).toEqual(passed.map((index) => records[index]));
  });
});

describe("sync status validity", () => {
  const status = (members: Record<string, unknown>) =>
    JSON.stringify({ companySlug: "acme", completedAt: "2026-01-01T00:00:00.000Z", productCount: 3, ...members });
  it.each([
    ["a status for this company with products", status({}), true],
    ["another company's status", status({ companySlug: "other" }), false],
    ["no products", status({ productCount: 0 }), false],
    ["a count as text", status({ productCount: "3" }), false],
    ["text that is not JSON", "{oops", false],
    ["JSON that is not an object", "[1]", false],
    ["nothing stored", null, false],
  ])("%s counts: %s", (_name, text, counts) => {
    expect(readSyncStatus(text, "acme") !== null).toBe(counts);
  });
});

function storedSnapshot() {
  const text = host.store.get(SNAPSHOT_KEY);
  return text ? JSON.parse(text) : null;
}

function run(options: import("./catalog-sync").SyncOptions = {}) {
  const records: SyncProgress[] = [];
  const partial: unknown[] = [];
  const result = runCatalogSync((record) => records.push(record), (snapshot) => partial.push(snapshot), options);
  return { result, records, partial };
}

const summary = (records: SyncProgress[]) => records.map((r) => [r.status, r.phase, r.percent, r.label, r.completed, r.total]);

describe("download engine", () => {
  it("downloads company, catalogue and pictures with every progress record in order, and records the status last", async () => {
    host.server.products = [product(1), product(2, []), product(3, ["http://m/broken.png"])];
    host.server.brokenPictures.add("http://m/broken.png");
    const { result, records, partial } = run({ force: true });
    const snapshot = await result;

    expect(summary(records)).toEqual([
      ["syncing", "company", 0, "Baixando dados da empresa...", 0, 2],
      ["syncing", "company", 3, "Salvando logotipo e identidade visual...", 1, 2],
      ["syncing", "company", 5, "Empresa salva localmente", 2, 2],
      ["syncing", "api", 5, "Baixando produtos...", 0, 2],
      ["syncing", "api", 10, "Baixando categorias...", 1, 2],
      ["syncing", "api", 15, "Catálogo salvo localmente", 2, 2],
      ["syncing", "images", 15, "Baixando imagens dos produtos...", 0, 2],
      ["syncing", "images", 58, "Baixando imagens... 1/2", 1, 2],
      ["syncing", "images", 100, "Baixando imagens... 2/2", 2, 2],
      ["completed", "done", 100, "Sincronização concluída", 2, 2],
    ]);
    expect(partial).toHaveLength(2);
    expect(snapshot?.products.map((p) => p.image_local ?? null)).toEqual(["local:product:7:1", null, null]);
    expect(storedSnapshot().products[0].image_local).toBe("local:product:7:1");
    expect(storedSnapshot().company).toMatchObject({
      logo_local: "/cache/com.zelvonet.desktop/tenants/acme/brand/logo.png",
      capa_local: "/cache/com.zelvonet.desktop/companies/7/capa.jpg",
    });
    expect(JSON.parse(host.store.get(STATUS_KEY)!)).toMatchObject({ companySlug: "acme", productCount: 3, catalogVersion: 3 });
    const saves = host.calls.filter((c) => c.command === "save_app_cache").map((c) => c.args.key);
    expect(saves.at(-1)).toBe(STATUS_KEY);
  });

  it("returns the stored catalogue without asking anything once downloaded", async () => {
    host.store.set(SNAPSHOT_KEY, JSON.stringify({ company: { id: 7 }, products: [product(1)], categories: [], totalProducts: 1 }));
    host.store.set(STATUS_KEY, JSON.stringify({ companySlug: "acme", completedAt: "x", productCount: 1 }));
    const { result, records } = run();
    expect((await result)?.products).toHaveLength(1);
    expect(records).toEqual([]);
    expect(host.count("http_request")).toBe(0);
  });

  it("reports no connection and changes nothing when the server cannot be reached", async () => {
    host.server.online = false;
    const { result, records } = run({ force: true });
    expect(await result).toBeNull();
    expect(summary(records)).toEqual([["error", "idle", 0, "Sem conexão para sincronizar", 0, 0]]);
    expect(host.store.size).toBe(0);
  });

  it.each([
    ["a failing products answer", { products: 503 }, "Erro ao carregar produtos (503)"],
    ["a failing categories answer", { categories: 500 }, "Erro ao carregar categorias (500)"],
  ])("%s ends in an error record and the stored catalogue, without a status", async (_name, faults, label) => {
    const stored = { company: { id: 7, nome: "Antiga" }, products: [product(9)], categories: [], totalProducts: 1 };
    host.store.set(SNAPSHOT_KEY, JSON.stringify(stored));
    host.server.faults = faults;
    const { result, records } = run({ force: true });
    const snapshot = await result;
    expect(records.at(-1)).toMatchObject({ status: "error", phase: "idle", label });
    expect(snapshot?.products.map((p) => p.id)).toEqual([9]);
    expect(host.store.has(STATUS_KEY)).toBe(false);
  });

  it("a host rejection text ends in the fixed label", async () => {
    host.failing.set("save_app_cache", "database is locked");
    const { result, records } = run({ force: true });
    expect(await result).toBeNull();
    expect(records.at(-1)).toMatchObject({ status: "error", label: "Erro na sincronização" });
  });

  it("a pictures-only run keeps the stored catalogue, resumes where a cut-short run stopped and writes the status", async () => {
    const products = [product(1), product(2), product(3)];
    host.store.set(SNAPSHOT_KEY, JSON.stringify({ company: makeServer().company, products, categories: [], totalProducts: 3 }));
    host.files.set("products/7/1/main.webp", "from the run that was cut short");
    const { result, records } = run({ imagesOnly: true });
    const snapshot = await result;
    expect(summary(records).slice(0, 2)).toEqual([
      ["syncing", "company", 3, "Salvando logotipo e identidade visual...", 1, 2],
      ["syncing", "images", 15, "Baixando imagens dos produtos...", 0, 3],
    ]);
    expect(host.downloads.filter((url) => url.includes("/p/"))).toEqual(["http://media/p/2.webp", "http://media/p/3.webp"]);
    expect(host.count("http_request")).toBeGreaterThan(0);
    expect(host.calls.some((c) => c.command === "http_request" && String(c.args.url).includes("/products/"))).toBe(false);
    expect(snapshot?.products.every((p) => p.image_local?.startsWith("local:product:7:"))).toBe(true);
    expect(host.store.has(STATUS_KEY)).toBe(true);
  });

  it("a pictures-only run without a stored catalogue does nothing", async () => {
    const { result, records } = run({ imagesOnly: true });
    expect(await result).toBeNull();
    expect(records).toEqual([]);
  });

  it("one run at a time: a second call gets the first one's result", async () => {
    const first = run({ force: true });
    const second = run({ force: true });
    expect(await second.result).toBe(await first.result);
    expect(second.records).toEqual([]);
    expect(host.calls.filter((c) => String(c.args.url).includes("/products/"))).toHaveLength(1);
  });

  it("forced offline mode stops a run unless the reachability check ignores it", async () => {
    setForcedOffline(true);
    expect(await run({ force: true }).result).toBeNull();
    const bypass = run({ force: true, bypassOfflineTest: true });
    expect((await bypass.result)?.products).toHaveLength(3);
  });
});
