import { beforeEach, describe, expect, it, vi } from "vitest";
import { buildSettings } from "../build-settings";

const hostInvoke = vi.fn();
vi.mock("../host/invoke", () => ({
  invoke: (command: string, args: unknown) => hostInvoke(command, args),
  isDesktop: () => true,
}));
vi.mock("./install-profile", () => ({ getCompanySlug: () => "roda forte" }));

const {
  buildApiUrl,
  catalogVersionChanged,
  fetchCategories,
  fetchCompany,
  fetchProducts,
  parseCatalogVersion,
} = await import("./server-client");

const token = buildSettings.apiToken;

describe("buildApiUrl", () => {
  it.each([
    ["http://srv/api", "/companies//list/T", { company: "acme" }, "http://srv/api/companies//list/T?company=acme"],
    ["http://srv/api/", "/companies//list/T", { company: "acme" }, "http://srv/api/companies//list/T?company=acme"],
    ["http://srv/api", "categories/T", {}, "http://srv/api/categories/T"],
    ["HTTPS://srv/api", "/", {}, "https://srv/api/"],
    ["http://srv/api", "/x", { company: "São José 1" }, "http://srv/api/x?company=S%C3%A3o+Jos%C3%A9+1"],
    ["http://srv/api", "/x", { company: undefined, page: null, q: "" }, "http://srv/api/x?q="],
    ["http://srv/api", "/x?company=old", { company: "new" }, "http://srv/api/x?company=new"],
    ["/api", "/x", { company: "a" }, "http://localhost:3000/api/x?company=a"],
  ])("%s + %s", (base, path, query, expected) => {
    expect(buildApiUrl(path, query, base)).toBe(expected);
  });
});

describe("catalogue version", () => {
  it.each([
    [7, 7],
    ["7", 7],
    ["  7  ", 7],
    [7.9, 7],
    [-7.9, -7],
    ["12abc", 12],
    ["+3", 3],
    ["v12", null],
    ["", null],
    [null, null],
    [undefined, null],
    [Number.NaN, null],
    [{ v: 1 }, null],
    [true, null],
  ])("versao %j reads as %j", (versao, expected) => {
    expect(parseCatalogVersion({ versao: versao as never })).toBe(expected);
  });

  it.each([
    [null, 0, true],
    [null, null, false],
    [undefined, null, false],
    [7, 7, false],
    [7, 8, true],
    [0, null, true],
  ])("%j → %j changed: %j", (stored, current, expected) => {
    expect(catalogVersionChanged(stored, current)).toBe(expected);
  });
});

describe("catalogue reads", () => {
  beforeEach(() => hostInvoke.mockReset());
  const answer = (status: number, body: unknown) =>
    hostInvoke.mockResolvedValue({ status, body: typeof body === "string" ? body : JSON.stringify(body) });

  it("asks the company with the slug, JSON accepted, 20 seconds", async () => {
    answer(200, [{ id: 3, nome: "Roda" }, { id: 4 }]);
    await expect(fetchCompany()).resolves.toEqual({ id: 3, nome: "Roda" });
    const [command, args] = hostInvoke.mock.calls[0];
    expect(command).toBe("http_request");
    expect(args).toEqual({
      method: "GET",
      url: `${buildSettings.apiBase}/companies//list/${token}?company=roda+forte`,
      headers: { Accept: "application/json" },
      timeoutSecs: 20,
    });
  });

  it.each([
    ["company", () => fetchCompany(), 500, "x", "Erro ao carregar empresa (500)"],
    ["company", () => fetchCompany(), 200, [], 'Empresa "roda forte" não encontrada.'],
    ["company", () => fetchCompany(), 200, { id: 1 }, 'Empresa "roda forte" não encontrada.'],
    ["company", () => fetchCompany(), 200, [null], 'Empresa "roda forte" não encontrada.'],
    ["categories", () => fetchCategories(), 404, "", "Erro ao carregar categorias (404)"],
    ["categories", () => fetchCategories(), 200, { outra: [] }, "Resposta de categorias inválida."],
    ["categories", () => fetchCategories(), 200, { categorias: "x" }, "Resposta de categorias inválida."],
    ["products", () => fetchProducts(), 503, "", "Erro ao carregar produtos (503)"],
    ["products", () => fetchProducts(), 200, { products: null }, "Resposta de produtos inválida."],
    ["products", () => fetchProducts(), 200, [], "Resposta de produtos inválida."],
  ])("%s answer %i %j fails with %j", async (_name, read, status, body, message) => {
    answer(status, body);
    await expect(read()).rejects.toThrow(message);
  });

  it("passes on a body that is not JSON as the reader's error", async () => {
    answer(200, "<html>");
    await expect(fetchProducts()).rejects.toBeInstanceOf(SyntaxError);
  });

  it("reads categories and products for a given slug with their time limits", async () => {
    answer(200, { categorias: [{ id_categoria: 1 }] });
    await expect(fetchCategories("beta")).resolves.toEqual({ categorias: [{ id_categoria: 1 }] });
    answer(200, { products: [{ id: 1 }], total: 1 });
    await expect(fetchProducts("beta")).resolves.toEqual({ products: [{ id: 1 }], total: 1 });
    const [categoriesCall, productsCall] = hostInvoke.mock.calls.map((call) => call[1]);
    expect(categoriesCall.url).toBe(`${buildSettings.apiBase}/categories/${token}?company=beta`);
    expect(categoriesCall.timeoutSecs).toBe(30);
    expect(productsCall.url).toBe(`${buildSettings.apiBase}/products/${token}?company=beta`);
    expect(productsCall.timeoutSecs).toBe(120);
  });
});
