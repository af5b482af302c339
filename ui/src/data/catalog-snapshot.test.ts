import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CatalogSnapshot } from "../records/snapshot";
import { createFakeHost, product, type FakeHost } from "../../tests/support/fake-host";

let host: FakeHost = createFakeHost();
let desktop = true;
vi.mock("../host/invoke", async (original) => ({
  ...(await original<typeof import("../host/invoke")>()),
  invoke: (command: string, args?: Record<string, unknown>) => host.invoke(command, args),
  isDesktop: () => desktop,
}));
vi.mock("./install-profile", () => ({ getCompanySlug: () => "acme", getCompanyDisplayName: () => "Acme" }));

const {
  cleanSnapshotForSave,
  clearCatalogData,
  FIRST_SCREEN_SIZE,
  forgetKnownSnapshot,
  loadCatalogSnapshot,
  firstScreenReadAhead,
  loadFirstScreen,
  readFirstScreenAhead,
  saveCatalogSnapshot,
  snapshotTextPieces,
} = await import("./catalog-snapshot");
const { latin1Json } = await import("../records/snapshot");
const { brandAssetExtension, brandColorFor, logoForTheme, refreshBrandAssets } = await import("./brand");
const { setForcedOffline } = await import("./connectivity");

beforeEach(() => {
  host = createFakeHost();
  forgetKnownSnapshot();
  desktop = true;
  setForcedOffline(false);
  localStorage.clear();
});

const snapshot = (members: Partial<CatalogSnapshot> = {}): CatalogSnapshot => ({
  company: { id: 7 },
  products: [],
  categories: [],
  totalProducts: 0,
  ...members,
});

describe("snapshot cleaning", () => {
  it.each([
    ["a blob cover", { capa_local: "blob:app://localhost/9" }, { capa_local: null }],
    ["an empty logo", { logo_local: "" }, { logo_local: null }],
    ["missing members", {}, { capa_local: null, logo_local: null, logo_dark_local: null }],
    ["local paths stay", { logo_dark_local: "/cache/logo_dark.png" }, { logo_dark_local: "/cache/logo_dark.png" }],
  ])("company with %s", (_name, members, expected) => {
    expect(cleanSnapshotForSave(snapshot({ company: { id: 7, nome: "Acme", ...members } })).company).toMatchObject({
      nome: "Acme",
      ...expected,
    });
  });

  it.each([
    ["blob:app://localhost/1", null],
    ["local:product:7:1", "local:product:7:1"],
    ["/cache/products/7/1/main.webp", "/cache/products/7/1/main.webp"],
    [undefined, null],
  ])("product picture %s is stored as %s", (imageLocal, expected) => {
    const cleaned = cleanSnapshotForSave(snapshot({ products: [product(1, [], { image_local: imageLocal })] }));
    expect(cleaned.products[0].image_local).toBe(expected);
  });

  it("leaves the snapshot it was given untouched", () => {
    const original = snapshot({ company: { id: 7, capa_local: "blob:x" } });
    cleanSnapshotForSave(original);
    expect(original.company.capa_local).toBe("blob:x");
  });
});

describe("snapshot store in the program", () => {
  it("saves cleaned JSON under the slug's key and reads it back", async () => {
    await saveCatalogSnapshot(snapshot({ company: { id: 7, capa_local: "blob:x" }, totalProducts: 4 }));
    expect(JSON.parse(host.store.get("products_acme")!).company.capa_local).toBeNull();
    forgetKnownSnapshot(); // read from the store, not remembered
    expect(await loadCatalogSnapshot()).toMatchObject({ totalProducts: 4 });
  });

  it("stores characters above U+00FF as escapes and reads them back as they were", async () => {
    const title = "Pastilha … dianteira\u200b ç 🚗 \ud800";
    await saveCatalogSnapshot(snapshot({ products: [{ id: 1, nome: title }], totalProducts: 1 }));
    const stored = host.store.get("products_acme")!;
    expect(stored).not.toMatch(/[\u0100-\uffff]/);
    expect(stored).toContain("ç");
    forgetKnownSnapshot();
    expect((await loadCatalogSnapshot())!.products[0].nome).toBe(title);
  });

  it("remembers what it read or saved, as stored, until a delete or a failed save", async () => {
    const saved = snapshot({
      company: { id: 7, capa_local: "blob:x", logo_local: "/cache/logo.png" },
      products: [{ id: 1, nome: "Peça", image_local: "blob:app://localhost/1" }, { id: 2, nome: "Filtro" }],
      totalProducts: 2,
    });
    await saveCatalogSnapshot(saved);
    const remembered = await loadCatalogSnapshot();
    expect(host.count("get_app_cache")).toBe(0);
    // The same as reading the stored text back.
    forgetKnownSnapshot();
    expect(remembered).toEqual(await loadCatalogSnapshot());
    expect(host.count("get_app_cache")).toBe(1);
    await loadCatalogSnapshot();
    expect(host.count("get_app_cache")).toBe(1);

    // A failed save leaves the stored value unknown: the next load reads it (the old one).
    host.failing.set("save_app_cache", "disco cheio");
    await expect(saveCatalogSnapshot(snapshot({ totalProducts: 9 }))).rejects.toBe("disco cheio");
    host.failing.delete("save_app_cache");
    expect(await loadCatalogSnapshot()).toMatchObject({ totalProducts: 2 });
    expect(host.count("get_app_cache")).toBe(2);

    // Cleared: nothing is remembered, and nothing stored.
    await clearCatalogData();
    expect(await loadCatalogSnapshot()).toBeNull();
    expect(host.count("get_app_cache")).toBe(3);
  });

  it("builds the stored text in pieces that join into the cleaned snapshot's text", () => {
    const products = Array.from({ length: 1203 }, (_, i) => ({ id: i, nome: `Peça ${i} …`, image_local: i % 2 ? `blob:app://localhost/${i}` : `product-id:${i}` }));
    const whole = snapshot({ company: { id: 7, capa_local: "blob:x", logo_local: "/cache/logo.png" }, products, totalProducts: 1203 });
    const pieces = [...snapshotTextPieces(whole)];
    expect(pieces.length).toBeGreaterThan(3);
    expect(pieces.join("")).toBe(latin1Json(cleanSnapshotForSave(whole)));
  });

  it("treats a stored text that is not JSON as no snapshot and keeps the key", async () => {
    host.store.set("products_acme", '{"company": {"id": 7}, "products": [');
    expect(await loadCatalogSnapshot()).toBeNull();
    expect(host.store.has("products_acme")).toBe(true);
  });

  it("passes a failing save on", async () => {
    host.failing.set("save_app_cache", "Cannot create an item in a locked collection");
    await expect(saveCatalogSnapshot(snapshot())).rejects.toBe("Cannot create an item in a locked collection");
  });

  it("clears the first screen, the snapshot, the picture cache and the sync status, in that order", async () => {
    host.store.set("catalog_first_screen_acme", "{}");
    host.store.set("products_acme", "{}");
    host.store.set("catalog_sync_status_acme", "{}");
    host.store.set("install_profile", "{}");
    await clearCatalogData();
    expect(host.calls.map((c) => [c.command, c.args.key])).toEqual([
      ["delete_app_cache", "catalog_first_screen_acme"],
      ["delete_app_cache", "products_acme"],
      ["clear_asset_cache", undefined],
      ["delete_app_cache", "catalog_sync_status_acme"],
    ]);
    expect([...host.store.keys()]).toEqual(["install_profile"]);
  });
});

describe("the first screen", () => {
  const many = (count: number) =>
    Array.from({ length: count }, (_, i) => product(i + 1, [], { image_local: i === 0 ? "blob:app://localhost/1" : `/cache/${i + 1}.webp` }));

  it("is saved after the snapshot: the company and total, the first products cleaned, in order", async () => {
    await saveCatalogSnapshot(snapshot({ company: { id: 7, nome: "Acme", capa_local: "blob:x" }, products: many(100), totalProducts: 20000 }));
    expect(host.calls.filter((c) => c.command === "save_app_cache").map((c) => c.args.key)).toEqual(["products_acme", "catalog_first_screen_acme"]);
    const first = await loadFirstScreen();
    expect(first).toMatchObject({ company: { id: 7, nome: "Acme", capa_local: null }, totalProducts: 20000 });
    expect(first!.products.map((p) => p.id)).toEqual(many(FIRST_SCREEN_SIZE).map((p) => p.id));
    expect(first!.products[0].image_local).toBeNull();
    expect(first!.products[1].image_local).toBe("/cache/2.webp");
  });

  it("is removed when the catalogue has no products, and when it cannot be written", async () => {
    await saveCatalogSnapshot(snapshot({ products: many(3), totalProducts: 3 }));
    expect((await loadFirstScreen())!.products).toHaveLength(3);
    await saveCatalogSnapshot(snapshot({ products: [], totalProducts: 0 }));
    expect(host.store.has("catalog_first_screen_acme")).toBe(false);

    await saveCatalogSnapshot(snapshot({ products: many(3), totalProducts: 3 }));
    const real = host.invoke;
    host.invoke = (command, args) =>
      command === "save_app_cache" && args?.key === "catalog_first_screen_acme" ? Promise.reject("disco cheio") : real(command, args);
    // The catalogue itself is saved; an older first screen never stands for it.
    await saveCatalogSnapshot(snapshot({ products: many(5), totalProducts: 5 }));
    expect(JSON.parse(host.store.get("products_acme")!).totalProducts).toBe(5);
    expect(host.store.has("catalog_first_screen_acme")).toBe(false);
    expect(await loadFirstScreen()).toBeNull();
  });

  it("is not written when the snapshot's save fails", async () => {
    host.failing.set("save_app_cache", "disco cheio");
    await expect(saveCatalogSnapshot(snapshot({ products: many(2) }))).rejects.toBe("disco cheio");
    expect(host.calls.filter((c) => c.command === "save_app_cache")).toHaveLength(1);
  });

  it.each([
    ["nothing stored", undefined],
    ["not JSON", '{"company": {"id": 7}, "products": ['],
    ["an array", "[]"],
    ["no company", '{"products": [{"id": 1}], "totalProducts": 1}'],
    ["a company that is not an object", '{"company": "Acme", "products": [{"id": 1}]}'],
    ["no products", '{"company": {"id": 7}, "products": [], "totalProducts": 0}'],
    ["products that are not objects", '{"company": {"id": 7}, "products": [1, 2]}'],
  ])("reads as none with %s", async (_name, text) => {
    if (text !== undefined) host.store.set("catalog_first_screen_acme", text);
    expect(await loadFirstScreen()).toBeNull();
  });

  it("read ahead once: there for the first render, the next load takes that read, a later one reads again", async () => {
    await saveCatalogSnapshot(snapshot({ products: many(2), totalProducts: 2 }));
    expect(firstScreenReadAhead()).toBeNull();
    await readFirstScreenAhead();
    expect(host.count("get_app_cache")).toBe(1);
    expect(firstScreenReadAhead()!.products).toHaveLength(2);
    expect((await loadFirstScreen())!.products).toHaveLength(2);
    expect(host.count("get_app_cache")).toBe(1);
    expect(await loadFirstScreen()).not.toBeNull();
    expect(host.count("get_app_cache")).toBe(2);
  });

  it("reads as none when the store cannot be read, and in a plain browser", async () => {
    host.store.set("catalog_first_screen_acme", '{"company": {"id": 7}, "products": [{"id": 1}], "totalProducts": "x"}');
    expect(await loadFirstScreen()).toMatchObject({ totalProducts: 0, products: [{ id: 1 }] });
    host.failing.set("get_app_cache", "the store is locked");
    expect(await loadFirstScreen()).toBeNull();
    host.failing.delete("get_app_cache");
    desktop = false;
    expect(await loadFirstScreen()).toBeNull();
  });
});

describe("snapshot store in a browser without a database", () => {
  it("falls back to local storage and drops a copy that is not JSON", async () => {
    desktop = false;
    await saveCatalogSnapshot(snapshot({ totalProducts: 2 }));
    expect(JSON.parse(localStorage.getItem("products_acme")!).totalProducts).toBe(2);
    expect(await loadCatalogSnapshot()).toMatchObject({ totalProducts: 2 });
    localStorage.setItem("products_acme", "not json");
    expect(await loadCatalogSnapshot()).toBeNull();
    expect(localStorage.getItem("products_acme")).toBeNull();
  });
});

describe("brand", () => {
  it.each([
    [{ empresa_cor: "0c66c0" }, "light", "#0c66c0"],
    [{ empresa_cor: "0c66c0" }, "dark", "#0c66c0"],
    [{ empresa_cor: "#abc", empresa_cor_dark: "zzz" }, "dark", "zzz"],
    [{ empresa_cor: "#abc", empresa_cor_dark: " " }, "dark", "#abc"],
    [{ empresa_cor: "rgb(1, 2, 3)" }, "light", "rgb(1, 2, 3)"],
    [{}, "light", null],
    [null, "dark", null],
  ] as const)("colour of %j in the %s theme is %s", (company, theme, expected) => {
    expect(brandColorFor(company, theme)).toBe(expected);
  });

  it.each([
    ["http://m/logo.JPEG?x=1", "jpg"],
    ["http://m/logo", "png"],
    ["http://m/logo.webp", "webp"],
  ])("asset %s is saved with the extension %s", (address, expected) => {
    expect(brandAssetExtension(address)).toBe(expected);
  });

  it.each([
    ["dark with only the light copy", "dark", { logo_local: "/b/logo.png" }, false, "asset://localhost/%2Fb%2Flogo.png"],
    ["light prefers its own copy", "light", { logo_local: "/b/logo.png", logo_dark_local: "/b/d.png" }, false, "asset://localhost/%2Fb%2Flogo.png"],
    ["dark falls back to the remote light logo", "dark", { logo: "http://m/l.png" }, false, "http://m/l.png"],
    ["no local copy in forced offline mode", "light", { logo: "http://m/l.png" }, true, null],
  ] as const)("logo: %s", (_name, theme, company, offline, expected) => {
    setForcedOffline(offline);
    expect(logoForTheme({ id: 7, ...company }, theme)).toBe(expected);
  });

  it("keeps the stored logo paths when forced but the server cannot be reached", async () => {
    host.brand.set("logo", "/brand/logo.png");
    host.server.online = false;
    const company = await refreshBrandAssets({ id: 7, logo: "http://m/logo.png" }, { force: true });
    expect(company).toMatchObject({ logo_local: "/brand/logo.png", logo_dark_local: null });
    expect(host.count("save_company_brand_asset")).toBe(0);
  });
});
