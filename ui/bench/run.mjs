// Search engine benchmark: index build time and per-keystroke latency (filter and sort
// plus facet options), median and p95, for the engine and the plain reference engine,
// in Node and in Chromium, and with --webkit also in the program's own window. Prints a
// table; nothing here passes or fails on time.
//
//   node bench/run.mjs [--sizes 20000,100000] [--data DIR] [--catalog-server PATH]
//                      [--no-browser | --browser-only] [--rounds N] [--reference-rounds N]
//                      [--warmup-rounds N] [--cases PATTERN] [--webkit]
//
// --data DIR reads DIR/products-<size>.json (the stand-in's products answer) and
// DIR/categories.json. --catalog-server PATH first writes missing files there with the
// stand-in's --dump-products / --dump-categories (DIR defaults to bench/.out/data).
// Without either, a generated catalogue of each size is used. --browser-only skips Node;
// --no-browser skips Chromium. --webkit needs a build and a desktop session:
//   scripts/with-desktop-session node ui/bench/run.mjs --webkit --browser-only --no-browser ...
import { build } from "vite";
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync, mkdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(here, ".out");

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const sizes = option("sizes", "20000,100000").split(",").map(Number);
const catalogServer = option("catalog-server", null);
const dataDir = option("data", catalogServer ? join(outDir, "data") : null);
const rounds = Number(option("rounds", "5"));
const warmupRounds = Number(option("warmup-rounds", "3"));
const referenceRoundsOption = option("reference-rounds", null);
const only = option("cases", null);
const withBrowser = !process.argv.includes("--no-browser");
const withWebKit = process.argv.includes("--webkit");
const withNode = !process.argv.includes("--browser-only");

async function bundle() {
  for (const format of ["es", "iife"]) {
    await build({
      configFile: false,
      logLevel: "warn",
      build: {
        outDir,
        emptyOutDir: false,
        minify: false,
        lib: { entry: join(here, "bench-suite.ts"), name: "ZelvoBench", formats: [format], fileName: () => `bench-suite.${format}.js` },
      },
    });
  }
}

function loadCatalog(size, generate) {
  if (!dataDir) return { source: "generated", ...generate(size) };
  const productsFile = join(dataDir, `products-${size}.json`);
  const categoriesFile = join(dataDir, "categories.json");
  if (!existsSync(productsFile)) throw new Error(`Arquivo de produtos ausente: ${productsFile}`);
  const answer = JSON.parse(readFileSync(productsFile, "utf8"));
  const products = Array.isArray(answer) ? answer : answer.products;
  const categories = existsSync(categoriesFile) ? JSON.parse(readFileSync(categoriesFile, "utf8")).categorias ?? [] : [];
  return { source: productsFile, products, categories };
}

const fmt = (value) => (value === null || Number.isNaN(value) ? "—" : value.toFixed(value < 10 ? 2 : 1));

function printResult(where, source, result) {
  console.log(`\n## ${where}: ${result.products} products (${source}); index build ${fmt(result.indexBuildMs)} ms`);
  console.log(
    "| case | first call ms | calls | median ms | p95 ms | CPU median ms | CPU p95 ms | facets median ms | facets p95 ms | kept | reference median ms (calls) |",
  );
  console.log("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
  for (const row of result.rows) {
    console.log(
      `| ${row.name} | ${fmt(row.first)} | ${row.calls} | ${fmt(row.median)} | ${fmt(row.p95)} | ${fmt(row.cpuMedian)} | ${fmt(row.cpuP95)} | ${fmt(row.facetsMedian)} | ${fmt(row.facetsP95)} | ${row.kept} | ${fmt(row.refMedian)} (${row.refCalls}) |`,
    );
  }
}

function dumpCatalogs() {
  if (!catalogServer) return;
  mkdirSync(dataDir, { recursive: true });
  const categoriesFile = join(dataDir, "categories.json");
  if (!existsSync(categoriesFile)) execFileSync(catalogServer, ["--dump-categories", "--out", categoriesFile]);
  for (const size of sizes) {
    const file = join(dataDir, `products-${size}.json`);
    if (!existsSync(file)) execFileSync(catalogServer, ["--dump-products", String(size), "--out", file]);
  }
}

dumpCatalogs();
await bundle();
const suite = await import(pathToFileURL(join(outDir, "bench-suite.es.js")).href);
const referenceRounds = (size) => Number(referenceRoundsOption ?? (size > 50000 ? 1 : 3));

for (const size of withNode ? sizes : []) {
  const catalog = loadCatalog(size, suite.generateCatalog);
  const result = suite.runSuite(catalog.products, catalog.categories, { rounds, warmupRounds, referenceRounds: referenceRounds(size), only });
  printResult("Node " + process.version, catalog.source, result);
}

// The catalogue files reach the pages from a local server, parsed there like the
// products answer of the real program. (Handing a file of hundreds of megabytes through
// the automation channel instead brings Chromium down.)
async function startDataServer() {
  const server = createServer((request, response) => {
    const name = new URL(request.url, "http://bench.invalid").pathname.slice(1);
    if (name === "") {
      response.writeHead(200, { "content-type": "text/html" });
      response.end("<!doctype html><title>bench</title>");
      return;
    }
    const file = dataDir && /^[\w.-]+\.json$/.test(name) ? join(dataDir, name) : null;
    if (!file || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    // The program's page lives on its own origin.
    response.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": "*" });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}` };
}

/** Runs inside the page: loads (or generates) one catalogue and runs the suite over it. */
async function suiteInPage({ size, dataBase, rounds, warmupRounds, referenceRounds, only }) {
  const bench = globalThis.ZelvoBench;
  let catalog;
  if (dataBase) {
    const answer = await (await fetch(`${dataBase}/products-${size}.json`)).json();
    const categories = await fetch(`${dataBase}/categories.json`).then((r) => (r.ok ? r.json() : { categorias: [] }));
    catalog = { products: Array.isArray(answer) ? answer : answer.products, categories: categories.categorias ?? [] };
  } else {
    catalog = bench.generateCatalog(size);
  }
  return bench.runSuite(catalog.products, catalog.categories, { rounds, warmupRounds, referenceRounds, only });
}

const pageOptions = (size, dataBase) => ({
  size,
  dataBase: dataDir ? dataBase : null,
  rounds,
  warmupRounds,
  referenceRounds: referenceRounds(size),
  only,
});
const sourceOf = (size) => (dataDir ? join(dataDir, `products-${size}.json`) : "generated");

if (withBrowser) {
  const { chromium } = await import("playwright-core");
  const { server, base } = await startDataServer();
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--js-flags=--max-old-space-size=3800"],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`${base}/`);
    await page.addScriptTag({ path: join(outDir, "bench-suite.iife.js") });
    const version = await page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? "Chromium");
    for (const size of sizes) {
      printResult(version, sourceOf(size), await page.evaluate(suiteInPage, pageOptions(size, base)));
    }
  } finally {
    await browser.close();
    server.close();
  }
}

// The engine the program itself runs on: its own window (JavaScriptCore), driven like the
// end-to-end tests. Needs a build and a desktop session (scripts/with-desktop-session).
if (withWebKit) {
  const { openProgram } = await import("../tests/e2e/lib/harness.mjs");
  const { server, base } = await startDataServer();
  const app = await openProgram();
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 3_600_000 });
    // Indirect eval defines the bundle's global, as a script tag would.
    await driver.executeScript("(0, eval)(arguments[0]);", readFileSync(join(outDir, "bench-suite.iife.js"), "utf8"));
    const version = await driver.executeScript(
      "return (navigator.userAgent.match(/AppleWebKit\\/[\\d.]+/) || ['WebKit'])[0] + ' (the program)';",
    );
    for (const size of sizes) {
      const result = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         (${suiteInPage.toString()})(arguments[0]).then(done, (error) => done({ error: String(error) }));`,
        pageOptions(size, base),
      );
      if (result.error) console.log(`\n## ${version}: ${size} products: ${result.error}`);
      else printResult(version, sourceOf(size), result);
    }
  } finally {
    await app.stop();
    server.close();
  }
}
