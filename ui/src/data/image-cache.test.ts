import { beforeEach, describe, expect, it, vi } from "vitest";
import { CACHE_ROOT, createFakeHost, product, type FakeHost } from "../../tests/support/fake-host";

let host: FakeHost = createFakeHost();
vi.mock("../host/invoke", async (original) => ({
  ...(await original<typeof import("../host/invoke")>()),
  invoke: (command: string, args?: Record<string, unknown>) => host.invoke(command, args),
  isDesktop: () => true,
}));

const {
  cacheCompanyImages,
  clearImageMemo,
  countProductsWithImage,
  downloadProductImages,
  hashImageUrl,
  imageExtension,
  knownProductImage,
  resolveProductImage,
  restoreCompanyImagePaths,
  toDisplayUrl,
} = await import("./image-cache");

const asset = (relativePath: string) => `asset://localhost/${encodeURIComponent(`${CACHE_ROOT}/${relativePath}`)}`;

beforeEach(() => {
  host = createFakeHost();
  clearImageMemo();
});

describe("names", () => {
  it.each([
    ["http://x/cover.JPEG?v=3", ".png", ".jpg"],
    ["http://x/cover", ".png", ".png"],
    ["http://x/p/1", ".webp", ".webp"],
    ["http://x/a.png?x=b.jpg", ".webp", ".png"],
    ["http://x/a.png#top", ".webp", ".webp"],
    ["http://x/a.GIF", ".png", ".gif"],
    ["http://x/a.webp.bak", ".png", ".png"],
    ["http://x/a.jpg.webp", ".png", ".webp"],
  ])("extension of %s (default %s) is %s", (address, fallback, expected) => {
    expect(imageExtension(address, fallback)).toBe(expected);
  });

  it.each([
    ["abc", "22ci"],
    ["", "0"],
    ["http://m/p/1.webp", hashOf("http://m/p/1.webp")],
    // A text whose hash wraps to exactly -2^31: its absolute value is written out in full.
    [minimumHashText(), "zik0zk"],
  ])("hashImageUrl(%j) is %s", (address, expected) => {
    expect(hashImageUrl(address)).toBe(expected);
  });

  it.each([
    ["/home/u/.local/share/com.zelvonet.desktop/companies/7/logo.png", "asset://localhost/%2Fhome%2Fu%2F.local%2Fshare%2Fcom.zelvonet.desktop%2Fcompanies%2F7%2Flogo.png"],
    ["asset://localhost/%2Fx.png", "asset://localhost/%2Fx.png"],
    ["http://asset.localhost/x.png", "http://asset.localhost/x.png"],
    ["https://cdn/x.png", "https://cdn/x.png"],
    ["blob:app://localhost/1", "blob:app://localhost/1"],
  ])("display address of %s", (value, expected) => {
    expect(toDisplayUrl(value)).toBe(expected);
  });
});

/** The digits of 2^31 in base 31 as code units: their 31-fold hash is 2^31, i.e. -2^31 wrapped. */
function minimumHashText(): string {
  let target = 2 ** 31;
  const digits: number[] = [];
  while (target > 0) {
    digits.unshift(target % 31);
    target = Math.floor(target / 31);
  }
  return String.fromCharCode(...digits);
}

/** The hash with exact integer arithmetic, reduced to signed 32 bits only at the end. */
function hashOf(text: string): string {
  let h = 0n;
  for (const c of text) h = h * 31n + BigInt(c.charCodeAt(0));
  return BigInt.asIntN(32, h).toString(36).replace("-", "");
}

describe("company pictures", () => {
  it("caches the cover from the logo when there is none, named by the address's extension", async () => {
    const [withLogo] = await cacheCompanyImages([{ id: 7, capa: " ", logo: "http://m/logo.JPEG?x=1" }]);
    expect(withLogo.capa_local).toBe(`${CACHE_ROOT}/companies/7/capa.jpg`);
    const [plain] = await cacheCompanyImages([{ id: 8, capa: "http://m/cover" }]);
    expect(plain.capa_local).toBe(`${CACHE_ROOT}/companies/8/capa.png`);
  });

  it("keeps an existing file without downloading, and keeps the old path when every download fails", async () => {
    host.files.set("companies/7/capa.png", "old");
    await cacheCompanyImages([{ id: 7, capa: "http://m/new-cover.png" }]);
    expect(host.downloads).toEqual([]);
    host.server.online = false;
    const [kept] = await cacheCompanyImages([{ id: 9, capa: "http://m/c.png", capa_local: "/old/capa.png" }]);
    expect(kept.capa_local).toBe("/old/capa.png");
    expect(host.count("download_cache_file") + host.count("download_remote_bytes")).toBe(2);
  });

  it("restores missing local members from the cache in extension order, dropping blob addresses", async () => {
    host.files.set("companies/7/logo.webp", "x");
    host.files.set("companies/7/logo.gif", "x");
    const [restored] = await restoreCompanyImagePaths([
      { id: 7, capa_local: "blob:app://localhost/1", logo_local: "", logo_dark_local: "/kept.png" },
    ]);
    expect(restored).toMatchObject({
      capa_local: null,
      logo_local: `${CACHE_ROOT}/companies/7/logo.webp`,
      logo_dark_local: "/kept.png",
    });
    expect(host.downloads).toEqual([]);
  });
});

describe("product pictures", () => {
  it("downloads each product into its own file, also when two share one address", async () => {
    const shared = "http://m/shared.jpg";
    const products = [
      product(1, [shared]),
      product(2, []),
      product(3, [shared]),
      product(4, ["http://m/broken.webp", "http://m/4b.png"]),
      product(5, ["http://m/broken.webp"]),
    ];
    host.server.brokenPictures.add("http://m/broken.webp");
    const progress: [number, number][] = [];
    const result = await downloadProductImages(7, products, { onItemComplete: (done, total) => progress.push([done, total]) });

    expect(result.map((p) => p.image_local ?? null)).toEqual([
      "local:product:7:1",
      null,
      "local:product:7:3",
      "local:product:7:4",
      null,
    ]);
    expect(result[1]).toBe(products[1]);
    expect([...host.files.keys()].sort()).toEqual(["products/7/1/main.jpg", "products/7/3/main.jpg", "products/7/4/main.png"]);
    expect(progress).toEqual([
      [1, 4],
      [2, 4],
      [3, 4],
      [4, 4],
    ]);
    // The later lookup by product finds both sharers.
    for (const id of [1, 3]) {
      expect(await resolveProductImage(7, result.find((p) => p.id === id)!)).toBe(asset(`products/7/${id}/main.jpg`));
    }
  });

  it("never downloads a product already cached, even under a new address", async () => {
    host.files.set("products/7/1/main.webp", "x");
    const [done] = await downloadProductImages(7, [product(1, ["http://m/changed.png"])]);
    expect(host.downloads).toEqual([]);
    expect(done.image_local).toBe("local:product:7:1");
  });

  it("runs at most the given number of downloads at once", async () => {
    let inFlight = 0;
    let most = 0;
    const plain = host.invoke;
    host.invoke = async (command, args) => {
      if (command !== "download_cache_file") return plain(command, args);
      inFlight += 1;
      most = Math.max(most, inFlight);
      await new Promise((r) => setTimeout(r, 1));
      inFlight -= 1;
      return plain(command, args);
    };
    const products = Array.from({ length: 30 }, (_, i) => product(i + 1));
    await downloadProductImages(7, products);
    expect(most).toBe(8);
    await downloadProductImages(7, products.map((p) => product(p.id + 100)), { concurrency: 3 });
    expect(most).toBe(8);
  });

  it("leaves a list without picture addresses alone", async () => {
    const products = [product(1, []), product(2, [" "])];
    const onItemComplete = vi.fn();
    expect(await downloadProductImages(7, products, { onItemComplete })).toEqual(products);
    expect(onItemComplete).not.toHaveBeenCalled();
    expect(countProductsWithImage([product(1), product(2, []), { id: 3, produtos_imagens: [{ imagem: "http://m/3.png" }] }])).toBe(2);
  });

  it("resolves references from the cache, ordinary addresses unchanged, and remembers what it found", async () => {
    host.files.set("products/7/42/main.jpg", "x");
    host.files.set("products/7/42/main.gif", "x");
    const reference = product(42, [], { image_local: "local:product:7:42" });
    expect(knownProductImage(7, 42)).toBeUndefined();
    expect(await resolveProductImage(7, reference)).toBe(asset("products/7/42/main.jpg"));
    // Known at once from then on (a card shown again draws it in its first render).
    expect(knownProductImage(7, 42)).toBe(asset("products/7/42/main.jpg"));
    host.files.clear();
    expect(await resolveProductImage(7, reference)).toBe(asset("products/7/42/main.jpg"));
    clearImageMemo();
    expect(knownProductImage(7, 42)).toBeUndefined();
    expect(await resolveProductImage(7, reference)).toBeNull();

    const calls = host.calls.length;
    expect(await resolveProductImage(7, product(43, [], { image_local: "/pictures/43.png" }))).toBe("/pictures/43.png");
    expect(host.calls.length).toBe(calls);
  });
});
