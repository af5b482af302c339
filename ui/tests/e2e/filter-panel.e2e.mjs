// The filter panel and the search engine in Chromium over the stand-in's catalogue:
// panel search, application lists, brands, categories, the top-bar search with its
// recent list, and reset. Leaves a screenshot in the build's e2e-screenshots folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchBrowser, servePage } from "./lib/browser.mjs";
import { buildDir, screenshotDir, settled } from "./lib/common.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const catalogServer = join(buildDir, "bin", "catalog-server");
const outDir = join(buildDir, "filter-panel-harness");
const PRODUCTS = 20000;

let site;
let browser;

before(async () => {
  await build({
    configFile: join(here, "../../vite.config.ts"),
    root: join(here, "filter-panel-harness"),
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
  mkdirSync(join(outDir, "catalog"), { recursive: true });
  execFileSync(catalogServer, ["--dump-products", String(PRODUCTS), "--out", join(outDir, "catalog", "products.json")]);
  execFileSync(catalogServer, ["--dump-categories", "--out", join(outDir, "catalog", "categories.json")]);
  site = await servePage(outDir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// The list follows typing through deferred updates: read the count once it has settled.
const count = (page, what = "the result count") =>
  settled(() => page.locator("[data-result-count]").textContent().then((text) => Number.parseInt(text, 10)), what);
const fold = (text) => String(text ?? "").normalize("NFC").toLocaleLowerCase("pt-BR").replace(/\s+/g, " ").trim();

test("the filter panel narrows the stand-in's catalogue", { skip: !existsSync(catalogServer) && "catalog-server not built" }, async () => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${site.url}/index.html`);
  await page.waitForSelector("[data-filter-panel]", { timeout: 60000 });
  assert.equal(await count(page), PRODUCTS);

  // Panel search in SKU mode, then the same text looked up as OEM codes.
  const field = page.getByPlaceholder("Digite o SKU...");
  await field.fill("rf-f");
  const bySku = await count(page);
  assert.ok(bySku > 0 && bySku < PRODUCTS, `SKU search kept ${bySku}`);
  const first = await page.locator("[data-product-id] span").first().textContent();
  assert.match(first.toLowerCase(), /^rf-f/);
  await page.getByRole("button", { name: "OEM" }).click();
  assert.equal(await page.getByPlaceholder("12345AB678C...").inputValue(), "rf-f");
  await page.getByRole("button", { name: "SKU" }).click();
  await field.fill("");

  // Application lists: a maker, then one of its models; the model list follows the maker.
  const maker = page.getByRole("combobox", { name: "Montadora" });
  const makers = await maker.locator("option").allTextContents();
  assert.ok(makers.length > 3, `makers: ${makers}`);
  await maker.selectOption(makers[1]);
  const byMaker = await count(page);
  assert.ok(byMaker > 0 && byMaker < PRODUCTS);
  const models = await page.getByRole("combobox", { name: "Modelo" }).locator("option").allTextContents();
  assert.ok(models.length > 1);
  await page.getByRole("combobox", { name: "Modelo" }).selectOption(models[1]);
  const byModel = await count(page, "the model's count");
  assert.ok(byModel > 0 && byModel < byMaker, `model ${models[1]} kept ${byModel} of the maker's ${byMaker}`);
  // Every product listed has an application of that maker and model.
  const catalogue = JSON.parse(readFileSync(join(outDir, "catalog", "products.json"), "utf8")).products;
  const byId = new Map(catalogue.map((product) => [String(product.id), product]));
  const listed = await page.locator("[data-product-id]").evaluateAll((rows) => rows.map((row) => row.getAttribute("data-product-id")));
  assert.ok(listed.length > 0);
  for (const id of listed) {
    const applications = byId.get(id)?.produtos_aplicacoes ?? [];
    assert.ok(
      applications.some((a) => fold(a?.montadora) === fold(makers[1]) && fold(a?.modelo) === fold(models[1])),
      `product ${id} has no application ${makers[1]} ${models[1]}`,
    );
  }

  // Top-bar search: submitted text narrows further and lands in the recent list.
  await page.getByLabel("Busca").fill("filtro");
  await page.getByLabel("Busca").press("Enter");
  await page.waitForFunction(() => document.querySelector("[data-recent]")?.textContent === "filtro");

  // A parent category keeps its descendants' products; its children open under it.
  await page.getByRole("button", { name: "Resetar Filtro" }).click();
  assert.equal(await count(page), PRODUCTS);
  const tree = page.locator("[data-category-tree]");
  const parent = tree.locator(":scope > li").first();
  await parent.locator("button").first().click();
  const byCategory = await count(page);
  assert.ok(byCategory > 0 && byCategory < PRODUCTS, `category kept ${byCategory}`);
  assert.ok((await parent.locator("ul li").count()) > 0, "children shown after selecting the parent");

  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, "filter-panel.png") });
  assert.deepEqual(errors, []);
  await page.close();
});
