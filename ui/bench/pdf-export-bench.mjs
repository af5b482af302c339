// PDF export benchmark and sample: the stand-in's catalogue exported by the real
// exportCatalogPdf in Chromium (browser mode: pictures fetched from the stand-in, shrunk on a
// canvas, the document written by pdfmake and downloaded). Prints the total time, the
// main-thread tasks over 200 ms with the percentage shown when they began, the renderer's peak
// memory, the PDF's size and pages; keeps the PDF and its first pages as PNG in
// build/pdf-export-bench/. Nothing passes or fails on time. After a build:
//
//   node ui/bench/pdf-export-bench.mjs [--products 500] [--export 30]
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleEntry } from "../tests/support/bundle-entry.mjs";
import { launchBrowser, servePage } from "../tests/e2e/lib/browser.mjs";
import { buildDir, startStandIn } from "../tests/e2e/lib/harness.mjs";
import { samplePeak } from "./process-memory.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const catalogue = Number(option("products", "500"));
const exported = Number(option("export", String(catalogue)));
const outDir = join(buildDir, "pdf-export-bench");
mkdirSync(outDir, { recursive: true });

const pageDir = mkdtempSync(join(tmpdir(), "zelvo-pdf-bench-"));
const data = join(buildDir, "pdf-export-bench", "media");
const standIn = await startStandIn({ products: Math.max(catalogue, exported), args: ["--quiet", "--data-dir", data] });
let page;
const server = await (async () => {
  // An ES module, as in the program, so the writer's worker loads beside it.
  await bundleEntry({ entry: resolve(here, "pdf-export-entry.ts"), name: "PdfBench", outDir: pageDir, fileName: "bench.js", format: "es" });
  writeFileSync(join(pageDir, "index.html"), "<!doctype html><meta charset=utf-8><title>pdf bench</title><body>");
  return servePage(pageDir);
})();
const browser = await launchBrowser();
try {
  const api = standIn.apiBase;
  const get = async (path) => (await fetch(`${api}${path}`)).json();
  const slug = "rodaforte";
  const company = (await get(`/companies//list/${standIn.apiToken}?company=${slug}`))[0];
  const products = (await get(`/products/${standIn.apiToken}?company=${slug}`)).products.slice(0, exported);

  const context = await browser.newContext({ acceptDownloads: true });
  page = await context.newPage();
  page.on("response", (response) => {
    if (response.status() >= 400 || response.headers()["content-type"] === "application/octet-stream")
      console.error("page request:", response.status(), response.url());
  });
  page.on("pageerror", (error) => console.error("page error:", error.message));
  page.on("console", (message) => {
    if (message.type() === "error") console.error("page:", message.text());
  });
  await page.addInitScript((settings) => {
    window.__ZELVO_SETTINGS__ = settings;
  }, { ...JSON.parse(readFileSync(resolve(here, "../../config/build-settings.json"), "utf8")), ...standIn.settingsOverride() });
  await page.goto(server.url);
  await page.addScriptTag({ type: "module", content: 'import * as bench from "/bench.js"; window.PdfBench = bench;' });
  await page.waitForFunction(() => window.PdfBench);

  const download = page.waitForEvent("download", { timeout: 30 * 60 * 1000 });
  const memory = samplePeak(/--type=renderer/);
  const figures = await page.evaluate(
    async ({ products, company }) => {
      let longest = 0;
      const long = [];
      const progress = [];
      const started = performance.now();
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          longest = Math.max(longest, entry.duration);
          const at = Math.round(entry.startTime - started);
          const shown = progress.findLast(([, time]) => time <= at)?.[0] ?? 0;
          if (entry.duration > 200) long.push(`${Math.round(entry.duration)} ms at ${at} ms (${shown} %)`);
        }
      }).observe({ type: "longtask", buffered: false });
      const fileName = window.PdfBench.pdfFileName(company);
      await window.PdfBench.exportCatalogPdf(products, company, { seeMore: "Ver mais" }, {
        fileName,
        onProgress: (p) => progress.push([p, Math.round(performance.now() - started)]),
      });
      const total = performance.now() - started;
      await new Promise((r) => setTimeout(r, 100));
      const at = (p) => progress.find(([value]) => value >= p)?.[1];
      const measures = performance
        .getEntriesByType("measure")
        .filter((m) => m.name.startsWith("pdf-"))
        .map((m) => [m.name, Math.round(m.duration)]);
      return { total, longest, long, fileName, picturesDone: at(90), documentStart: at(92), steps: progress.length, measures };
    },
    { products, company },
  );
  const peak = memory.stop();
  const file = join(outDir, `${figures.fileName.replace(/\.pdf$/, "")}-${exported}.pdf`);
  await (await download).saveAs(file);
  const pages = execFileSync("pdfinfo", [file], { encoding: "utf8" }).match(/Pages:\s+(\d+)/)[1];
  console.log(
    `PDF export of ${exported} products (Chromium, pictures from the stand-in): ` +
      `total ${(figures.total / 1000).toFixed(1)} s (pictures ${(figures.picturesDone / 1000).toFixed(1)} s, ` +
      `document and writer ${((figures.total - figures.documentStart) / 1000).toFixed(1)} s), ` +
      `longest main-thread task ${Math.round(figures.longest)} ms (${figures.long.length} over 200 ms), ` +
      `${figures.steps} progress reports, renderer peak ${Math.round(peak / 1048576)} MiB, ` +
      `${(statSync(file).size / 1048576).toFixed(2)} MiB, ${pages} pages`,
  );
  console.log(`steps: ${figures.measures.map(([name, ms]) => `${name} ${ms} ms`).join(", ")}`);
  for (const task of figures.long) console.log(`  main-thread task ${task}`);
  const prefix = file.replace(/\.pdf$/, "");
  execFileSync("pdftoppm", ["-png", "-r", "90", "-f", "1", "-l", "2", file, prefix]);
  console.log(`kept ${file} and ${prefix}-1.png`);
} finally {
  await browser.close();
  await server.close();
  await standIn.stop();
  rmSync(pageDir, { recursive: true, force: true });
}
