// The PDF export in the real program (WebKitGTK): the stand-in's catalogue downloaded, the
// Export button clicked in the window, the real save dialog answered. Prints the time until
// the dialog opens (pictures, document and writer) and until the file is written, the longest
// stall of the page's thread (WebKit has no long-task timeline: a 10 ms timer's late turns
// stand in for it, and count waiting for a core of a loaded machine too; so the web process's
// main thread is also watched from outside, see watchMainThread), the web process's peak
// memory, the PDF's size and pages. Nothing passes or fails on time. Also prints the export's
// own steps (its User Timing measures, the writer's worker included), each thread's time on a
// core until the dialog (which shows where a two-core machine's time went: workers, the page,
// painting, the host), and the workers the export started and what they answered, which shows
// whether this engine shrank the pictures and wrote the PDF off the page's thread. After a
// build, inside a desktop session:
//
//   scripts/with-desktop-session node ui/bench/pdf-export-webkit-bench.mjs [--products 500]
import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import {
  answerSaveDialog,
  buildDir,
  closeWelcome,
  findSaveDialog,
  launchProgram,
  makeWorld,
  removeWorld,
  startStandIn,
  syncBar,
  waitFor,
  waitForApp,
  waitForCatalog,
  writeSidecar,
} from "../tests/e2e/lib/harness.mjs";
import { descendants, samplePeak, watchCoreTime, watchMainThread } from "./process-memory.mjs";
import { usersRendererEnv } from "./renderer.mjs";

const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const products = Number(option("products", "500"));
const outDir = join(buildDir, "pdf-export-bench");
mkdirSync(outDir, { recursive: true });

const world = await makeWorld("pdf-bench");
const standIn = await startStandIn({ products, args: ["--quiet", "--data-dir", join(outDir, "media")] });
let session;
try {
  writeSidecar(world, { slug: "rodaforte", displayName: "Roda Forte Autopeças" });
  session = await launchProgram(world, { standIn, env: usersRendererEnv() });
  const { driver } = session;
  await waitForApp(driver);
  await waitForCatalog(driver);
  await closeWelcome(driver);
  // The first start downloads every picture into the cache: let it finish first.
  await waitFor(async () => (await syncBar(driver))[0] === "idle", "the picture download to end", 30 * 60 * 1000, 1000);

  await driver.executeScript(`
    const button = document.querySelector("button[aria-label='Exportar produtos filtrados em PDF']");
    const bench = (window.__pdfBench = { progress: [], stalls: [], longest: 0, started: 0, workers: [] });
    const Original = window.Worker;
    window.Worker = class extends Original {
      constructor(url, options) {
        super(url, options);
        const entry = { script: String(url).split("/").pop(), replies: 0, unsupported: 0, errors: 0 };
        bench.workers.push(entry);
        this.addEventListener("message", (event) => (event.data?.unsupported ? entry.unsupported++ : entry.replies++));
        this.addEventListener("error", () => entry.errors++);
      }
    };
    const percent = () => Number((button.textContent.match(/(\\d+)\\s*%/) ?? [])[1] ?? NaN);
    new MutationObserver(() => {
      const shown = percent();
      if (!Number.isNaN(shown) && bench.progress.at(-1)?.[0] !== shown) bench.progress.push([shown, Math.round(performance.now() - bench.started)]);
    }).observe(button, { subtree: true, childList: true, characterData: true });
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      const stall = now - last - 10;
      last = now;
      if (!bench.started) return;
      bench.longest = Math.max(bench.longest, stall);
      if (stall > 200) bench.stalls.push(Math.round(stall) + " ms at " + Math.round(now - bench.started) + " ms (" + (bench.progress.at(-1)?.[0] ?? 0) + " %)");
    }, 10);
    bench.started = performance.now();
    button.click();
    return { cores: navigator.hardwareConcurrency, offscreenCanvas: typeof OffscreenCanvas };`).then((engine) => console.log("page:", JSON.stringify(engine)));
  const memory = samplePeak(/WebKitWebProcess/);
  const mainThread = watchMainThread(descendants(/WebKitWebProcess/)[0]);
  const cores = watchCoreTime(/ZelvoDesktop|WebKit/);
  const clicked = performance.now();
  await waitFor(findSaveDialog, "the save dialog", 30 * 60 * 1000, 200);
  const toDialog = performance.now() - clicked;
  const coreTime = cores.stop();
  const target = join(outDir, `webkit-${products}.pdf`);
  rmSync(target, { force: true }); // else the dialog asks whether to replace it
  await answerSaveDialog(target, { timeoutMs: 10 * 60 * 1000 });
  await waitFor(() => driver.executeScript("return document.querySelector('[data-pdf-export=idle]') !== null"), "the export to end", 120000);
  const toWritten = performance.now() - clicked;
  const figures = await driver.executeScript("return window.__pdfBench");
  const peak = memory.stop();
  const busiest = mainThread.stop();
  const at = (p) => figures.progress.find(([value]) => value >= p)?.[1];
  const pages = execFileSync("pdfinfo", [target], { encoding: "utf8" }).match(/Pages:\s+(\d+)/)[1];
  console.log(
    `PDF export of ${products} products (the program, WebKitGTK): save dialog after ${(toDialog / 1000).toFixed(1)} s ` +
      `(pictures ${(at(90) / 1000).toFixed(1)} s, document and writer ${((toDialog - at(92)) / 1000).toFixed(1)} s), ` +
      `written ${(toWritten / 1000).toFixed(1)} s after the click (dialog answered by script), ` +
      `longest stall of the page ${Math.round(figures.longest)} ms (${figures.stalls.length} over 200 ms), ` +
      `longest unbroken run of its thread ${busiest.onCore} ms on a core (${busiest.wall} ms long), ` +
      `${figures.progress.length} percentages shown, web process peak ${Math.round(peak / 1048576)} MiB, ` +
      `${(statSync(target).size / 1048576).toFixed(2)} MiB, ${pages} pages`,
  );
  const steps = await driver.executeScript(
    "return performance.getEntriesByType('measure').filter((m) => m.name.startsWith('pdf-')).map((m) => [m.name, Math.round(m.duration)])",
  );
  console.log(`steps: ${steps.map(([name, ms]) => `${name} ${ms} ms`).join(", ")}`);
  console.log(`time on a core until the dialog: ${coreTime.slice(0, 12).map(([name, ms]) => `${name} ${ms} ms`).join(", ")}`);
  for (const stall of figures.stalls) console.log(`  stall ${stall}`);
  for (const worker of figures.workers)
    console.log(`  worker ${worker.script}: ${worker.replies} replies, ${worker.unsupported} "cannot draw", ${worker.errors} errors`);
  execFileSync("pdftoppm", ["-png", "-r", "90", "-f", "1", "-l", "1", target, target.replace(/\.pdf$/, "")]);
  console.log(`kept ${target}`);
} finally {
  await session?.stop().catch((error) => console.error(error.message));
  await standIn.stop();
  await removeWorld(world);
}
