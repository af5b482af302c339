// Catalogue benchmark in the program's own window, against the stand-in's catalogue: the
// stored snapshot to parsed products (beside Chromium fetching and parsing the same file
// over loopback HTTP), the snapshot save from page to disk, the first start (stand-in to
// catalogue in memory through the relay), pictures per second with 8 workers, and the
// resident memory of all the program's processes with the catalogue parsed and the search
// indexes prepared. Prints figures; nothing passes or fails on time. After a build:
//
//   scripts/with-desktop-session node ui/bench/catalog-bench.mjs [--products 20000]
//       [--rounds 5] [--pictures 2000] [--no-chromium] [--memory-only | --store-only]
import { bundleEntry } from "../tests/support/bundle-entry.mjs";
import { execFileSync, spawn } from "node:child_process";
import { createReadStream, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { buildDir, launchProgram, makeWorld, processesOf, removeWorld, waitForApp, writeSidecar } from "../tests/e2e/lib/harness.mjs";
import { descendants } from "./process-memory.mjs";
import { usersRendererEnv } from "./renderer.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(here, ".out");
const dataDir = join(outDir, "data");

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const productCount = Number(option("products", "20000"));
const rounds = Number(option("rounds", "5"));
const pictureCount = Number(option("pictures", "2000"));
const withChromium = !process.argv.includes("--no-chromium");
// Only store the snapshot and measure the memory of a fresh start.
const memoryOnly = process.argv.includes("--memory-only");
// Only the snapshot save and read (and the peer): no first start, pictures or memory.
const storeOnly = process.argv.includes("--store-only");
const catalogServer = option("catalog-server", join(buildDir, "bin", "catalog-server"));
const settings = JSON.parse(readFileSync(resolve(here, "../../config/build-settings.json"), "utf8"));
const slug = "rodaforte";
const storeKey = `products_${slug}`;

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
const fmt = (values) => {
  const { min, median, max } = stats(values);
  return `min ${min.toFixed(0)} / median ${median.toFixed(0)} / max ${max.toFixed(0)} ms`;
};

// --- the stand-in's catalogue as files, and as the snapshot the page stores ------------------

function dump(args, file) {
  if (!existsSync(file)) execFileSync(catalogServer, [...args, "--out", file], { stdio: "inherit" });
  return file;
}

function snapshotFile() {
  mkdirSync(dataDir, { recursive: true });
  const file = join(dataDir, `snapshot-${productCount}.json`);
  if (existsSync(file)) return file;
  const products = JSON.parse(readFileSync(dump(["--dump-products", String(productCount)], join(dataDir, `products-${productCount}.json`)), "utf8"));
  const categories = JSON.parse(readFileSync(dump(["--dump-categories"], join(dataDir, "categories.json")), "utf8"));
  const companies = JSON.parse(readFileSync(dump(["--dump-company"], join(dataDir, "company.json")), "utf8"));
  const snapshot = {
    company: Array.isArray(companies) ? companies[0] : companies,
    products: products.products,
    categories: categories.categorias ?? [],
    totalProducts: products.total_produtos ?? products.products.length,
  };
  writeFileSync(file, JSON.stringify(snapshot));
  return file;
}

async function startDataServer(file) {
  const server = createServer((request, response) => {
    if (request.url === "/") {
      response.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>bench</title>");
      return;
    }
    if (request.url !== "/snapshot.json") {
      response.writeHead(404).end();
      return;
    }
    // The program's page lives on its own origin.
    response.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": "*" });
    createReadStream(file).pipe(response);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { server, url: `http://127.0.0.1:${server.address().port}/snapshot.json`, base: `http://127.0.0.1:${server.address().port}` };
}

async function startCatalogServer() {
  const media = join(outDir, "media");
  mkdirSync(media, { recursive: true });
  const child = spawn(catalogServer, ["--port", "0", "--products", String(productCount), "--data-dir", media, "--quiet"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const port = await new Promise((done, fail) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = seen.match(/listening on http:\/\/127\.0\.0\.1:(\d+)/);
      if (match) done(Number(match[1]));
    });
    child.once("exit", (code) => fail(new Error(`catalog-server ended (${code})`)));
  });
  const apiPath = new URL(settings.apiBase).pathname;
  return { child, apiBase: `http://127.0.0.1:${port}${apiPath}` };
}

// --- memory of the program's processes ----------------------------------------------------

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, "utf8");
  } catch {
    return "";
  }
}

function kib(text, field) {
  const match = text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"));
  return match ? Number(match[1]) : 0;
}

/** The program and every process below it (WebKit's web and network processes). */
function programProcesses(program) {
  const [root] = processesOf(program);
  if (!root) return [];
  return [root, ...descendants(/(?:)/, root)].map((pid) => {
    const rollup = readProc(pid, "smaps_rollup");
    return { pid, name: readProc(pid, "status").match(/^Name:\s+(.*)$/m)?.[1], rssKiB: kib(rollup, "Rss"), pssKiB: kib(rollup, "Pss") };
  });
}

// --- runs ---------------------------------------------------------------------------------

async function bundle() {
  // The snapshot store's module reads the build settings the app's own build defines.
  const define = { __ZELVO_SETTINGS__: JSON.stringify(settings) };
  const file = await bundleEntry({ entry: join(here, "catalog-bench-suite.ts"), name: "ZelvoCatalogBench", outDir, fileName: "catalog-bench-suite.iife.js", define });
  return file.text();
}

/** The snapshot store's compression worker, as one script a blob address can start. */
async function gzipWorkerSource() {
  const file = await bundleEntry({ entry: join(here, "../src/data/text-gzip.worker.ts"), name: "ZelvoTextGzip", outDir, fileName: "text-gzip.worker.iife.js" });
  return file.text();
}

async function openWindow(world, code) {
  const app = await launchProgram(world, { env: usersRendererEnv() });
  await waitForApp(app.driver);
  await app.driver.manage().setTimeouts({ script: 3_600_000 });
  await app.driver.executeScript("(0, eval)(arguments[0]);", code);
  const call = async (name, ...args) => {
    const result = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => ZelvoCatalogBench[arguments[0]](...arguments[1]))
         .then((value) => done({ value }), (error) => done({ error: error instanceof Error ? error.message + " " + error.stack : String(error) }));`,
      name,
      args,
    );
    if (result.error) throw new Error(`${name}: ${result.error}`);
    return result.value;
  };
  return { app, call };
}

async function chromiumPeer(url) {
  const { chromium } = await import("playwright-core");
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu"],
  });
  try {
    const page = await browser.newPage();
    await page.goto(new URL("/", url).href);
    return await page.evaluate(
      async ({ url, rounds }) => {
        const runs = [];
        for (let i = 0; i < rounds + 1; i++) {
          const t0 = performance.now();
          const bytes = await (await fetch(url, { cache: "no-store" })).arrayBuffer();
          const text = new TextDecoder().decode(bytes);
          const t1 = performance.now();
          const snapshot = JSON.parse(text);
          const t2 = performance.now();
          if (i > 0) runs.push({ textMs: t1 - t0, parsedMs: t2 - t0, products: snapshot.products.length });
        }
        return runs;
      },
      { url, rounds },
    );
  } finally {
    await browser.close();
  }
}

// First start and pictures.
async function networkTimings(call) {
  const first = await call("timeFirstStart", stand.apiBase, settings.apiToken, slug);
  console.log(
    `first start, stand-in → catalogue in memory (relay): ${first.totalMs.toFixed(0)} ms ` +
      `(company ${first.companyMs.toFixed(0)} ms, products + categories ${first.productsMs.toFixed(0)} ms, ${first.products} products)`,
  );
  const pictures = await call("timePictures", pictureCount, 8, "products/bench-cold");
  console.log(
    `pictures, 8 workers, stand-in drawing each: ${pictures.images} in ${pictures.ms.toFixed(0)} ms = ${pictures.perSecond.toFixed(0)}/s` +
      (pictures.failed ? ` (${pictures.failed} failed: ${pictures.firstError})` : ""),
  );
  const warm = await call("timePictures", pictureCount, 8, "products/bench-warm");
  console.log(
    `pictures, 8 workers, stand-in pictures already drawn: ${warm.images} in ${warm.ms.toFixed(0)} ms = ${warm.perSecond.toFixed(0)}/s` +
      (warm.failed ? ` (${warm.failed} failed: ${warm.firstError})` : ""),
  );
}

// The snapshot save and the stored snapshot read, after the network figures, in one window.
async function timings(call) {
  if (!storeOnly) await networkTimings(call);
  const fetched = await call("fetchSnapshot", url);
  console.log(`snapshot text: ${fetched.chars} characters, ${fetched.products} products`);
  const saves = await call("timeSave", storeKey, rounds);
  console.log(
    `snapshot save page → disk: ${fmt(saves.map((r) => r.totalMs))} (JSON.stringify ${fmt(saves.map((r) => r.stringifyMs))}; save_app_cache ${fmt(saves.map((r) => r.invokeMs))})`,
  );
  // The same snapshot with characters above U+00FF written as \uXXXX (8-bit strings).
  const escapedSaves = await call("timeSave", `${storeKey}_latin1`, rounds, true);
  console.log(`snapshot save page → disk, text escaped to Latin-1: ${fmt(escapedSaves.map((r) => r.totalMs))} (stringify + escape ${fmt(escapedSaves.map((r) => r.stringifyMs))})`);
  // What the snapshot store saves now: escaped and compressed in a worker while it is written.
  const packedSaves = await call("timeSave", `${storeKey}_gzip`, rounds, true, gzipWorker);
  console.log(
    `snapshot save page → disk, compressed while written (the store's way): ${fmt(packedSaves.map((r) => r.totalMs))} ` +
      `(pieces + worker ${fmt(packedSaves.map((r) => r.stringifyMs))}; save_app_cache ${fmt(packedSaves.map((r) => r.invokeMs))})`,
  );
  await call("dropHeld");
  await call("timeLoad", storeKey, 1); // warm-up
  const loads = await call("timeLoad", storeKey, rounds);
  console.log(`stored snapshot → text in the page: ${fmt(loads.map((r) => r.textMs))}`);
  console.log(`stored snapshot → parsed products: ${fmt(loads.map((r) => r.parsedMs))} (${loads[0].products} products)`);
  const escapedLoads = await call("timeLoad", `${storeKey}_latin1`, rounds);
  console.log(`stored snapshot escaped to Latin-1 → text: ${fmt(escapedLoads.map((r) => r.textMs))}; → parsed products: ${fmt(escapedLoads.map((r) => r.parsedMs))}`);
  const packedLoads = await call("timeLoad", `${storeKey}_gzip`, rounds);
  console.log(
    `stored snapshot sent compressed (the store's way) → text: ${fmt(packedLoads.map((r) => r.textMs))}; → parsed products: ${fmt(packedLoads.map((r) => r.parsedMs))}; ` +
      `→ parsed in slices, as the program reads it: ${fmt(packedLoads.map((r) => r.slicedMs))}`,
  );
}

const code = await bundle();
const gzipWorker = await gzipWorkerSource();
const file = snapshotFile();
const { server, url } = await startDataServer(file);
const stand = await startCatalogServer();
const world = await makeWorld("catalog-bench");
// Both starts open the same company's store.
writeSidecar(world, { slug, displayName: "Roda Forte Autopeças" });
console.log(`# catalogue benchmark: ${productCount} products, snapshot ${(readFileSync(file).length / 1e6).toFixed(1)} MB, ${rounds} rounds`);
try {
  // 1. Timings (or, for --memory-only, the snapshot stored once).
  {
    const { app, call } = await openWindow(world, code);
    try {
      if (memoryOnly) {
        await call("fetchSnapshot", url);
        await call("timeSave", storeKey, 1);
        await call("timeSave", `${storeKey}_latin1`, 1, true);
      } else {
        await timings(call);
      }
    } finally {
      await app.stop();
    }
  }

  if (withChromium && !memoryOnly) {
    const peer = await chromiumPeer(url);
    console.log(`peer: Chromium fetch over loopback → text: ${fmt(peer.map((r) => r.textMs))}`);
    console.log(`peer: Chromium fetch over loopback → parsed products: ${fmt(peer.map((r) => r.parsedMs))}`);
  }

  // 2. Memory: a fresh start that reads the stored catalogue and prepares the search indexes.
  const memoryRuns = storeOnly ? [] : [[storeKey, "as stringified"], [`${storeKey}_latin1`, "escaped to Latin-1"]];
  for (const [key, what] of memoryRuns) {
    const { app, call } = await openWindow(world, code);
    try {
      console.log(`memory, snapshot ${what}:`);
      await call("timeLoad", key, 1, true);
      const prepared = await call("prepareIndexes");
      await new Promise((done) => setTimeout(done, 3000));
      const processes = programProcesses(world.program);
      const total = (field) => processes.reduce((sum, p) => sum + p[field], 0) / 1024;
      console.log(`search indexes prepared in ${prepared.ms.toFixed(0)} ms over ${prepared.products} products`);
      console.log(`resident memory, catalogue parsed and indexes prepared: RSS ${total("rssKiB").toFixed(0)} MiB, PSS ${total("pssKiB").toFixed(0)} MiB in all`);
      for (const p of processes) console.log(`  ${p.name} (${p.pid}): RSS ${(p.rssKiB / 1024).toFixed(0)} MiB, PSS ${(p.pssKiB / 1024).toFixed(0)} MiB`);
    } finally {
      await app.stop();
    }
  }
} finally {
  stand.child.kill("SIGTERM");
  server.close();
  await removeWorld(world);
}
