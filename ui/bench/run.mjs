// Search engine benchmark: index build time and per-keystroke latency (filter and sort
// plus facet options), median and p95, for the engine and the plain reference engine,
// in Node and in Chromium. Prints a table; nothing here passes or fails on time.
//
//   node bench/run.mjs [--sizes 20000,100000] [--data DIR] [--catalog-server PATH]
//                      [--no-browser | --browser-only] [--rounds N] [--reference-rounds N]
//                      [--warmup-rounds N] [--cases PATTERN]
//
// --data DIR reads DIR/products-<size>.json (the stand-in's products answer) and
// DIR/categories.json. --catalog-server PATH first writes missing files there with the
// stand-in's --dump-products / --dump-categories (DIR defaults to bench/.out/data).
// Without either, a generated catalogue of each size is used.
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

if (withBrowser) {
  const { chromium } = await import("playwright-core");
  let server = null;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--js-flags=--max-old-space-size=3800"],
  });
  try {
    const page = await browser.newPage();
    // The catalogue files reach the page from a local server, parsed there like the
    // products answer of the real program. (Handing a file of hundreds of megabytes
    // through the automation channel instead brings the browser down.)
    server = createServer((request, response) => {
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
      response.writeHead(200, { "content-type": "application/json" });
      createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.addScriptTag({ path: join(outDir, "bench-suite.iife.js") });
    const version = await page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? "Chromium");
    for (const size of sizes) {
      const result = await page.evaluate(
        async ({ size, fromFiles, rounds, warmupRounds, referenceRounds, only }) => {
          const bench = globalThis.ZelvoBench;
          let catalog;
          if (fromFiles) {
            const answer = await (await fetch(`/products-${size}.json`)).json();
            const categories = await fetch("/categories.json").then((r) => (r.ok ? r.json() : { categorias: [] }));
            catalog = { products: Array.isArray(answer) ? answer : answer.products, categories: categories.categorias ?? [] };
          } else {
            catalog = bench.generateCatalog(size);
          }
          return bench.runSuite(catalog.products, catalog.categories, { rounds, warmupRounds, referenceRounds, only });
        },
        { size, fromFiles: Boolean(dataDir), rounds, warmupRounds, referenceRounds: referenceRounds(size), only },
      );
      printResult(version, dataDir ? join(dataDir, `products-${size}.json`) : "generated", result);
    }
  } finally {
    await browser.close();
    server?.close();
  }
}
