// Home screen benchmark in the program's own window with the stand-in's catalogue stored,
// and the same page in Chromium: start to the first 48 cards painted, preparing the search
// indexes, typing in the panel search, a top-bar search applied, a search made while the
// indexes are prepared, and scrolling to 1,000 cards. A probe loaded before the page's own
// script records frames (a gap between two frames is time the page's thread was held),
// long tasks where the browser reports them, inputs, and when the listing changed and was
// painted. Prints figures; nothing passes or fails on time. After `npx vite build`:
//
//   ZELVO_BUILD_DIR=/path/to/host-build scripts/with-desktop-session \
//     node ui/bench/home-screen-bench.mjs [--dist ui/dist] [--label NAME] [--products 20000]
//       [--rounds 3] [--plain-starts 3] [--no-chromium | --chromium-only] [--start-only] [--verbose]
//       [--wrap-starts "perf record -F 1000 -o /tmp/start-{start}.data --"]
//
// After the driven rounds, --plain-starts starts the program as users do, without WebDriver
// (whose session adds its own work to a start), and times its start to the first 48 cards;
// --wrap-starts runs those starts under another command (a profiler, strace).
//
// --dist names the Vite build to measure (another build, such as an older one, compares);
// the program needs a development build of the host, which takes its page from the address
// in ZELVO_DEV_URL.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Key } from "selenium-webdriver";
import { launchBrowser, servePage } from "../tests/e2e/lib/browser.mjs";
import {
  closeWelcome,
  launchProgram,
  makeWorld,
  processesOf,
  removeWorld,
  sleep,
  startStandIn,
  waitFor,
  waitForApp,
  waitForCatalog,
  writeSidecar,
} from "../tests/e2e/lib/harness.mjs";
import { usersRendererEnv } from "./renderer.mjs";

const here = dirname(fileURLToPath(import.meta.url));

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const dist = resolve(option("dist", join(here, "..", "dist")));
const label = option("label", dist);
const productCount = Number(option("products", "20000"));
const rounds = Number(option("rounds", "3"));
const withChromium = !process.argv.includes("--no-chromium");
const withWebKit = !process.argv.includes("--chromium-only");
// Only the start and the preparation (no typing, search or scroll).
const startOnly = process.argv.includes("--start-only");
// Prints each start's figures as they come.
const verbose = process.argv.includes("--verbose");
const settings = JSON.parse(readFileSync(resolve(here, "../../config/build-settings.json"), "utf8"));
const slug = "rodaforte";

// Typed one character at a time into the panel (SKU mode), and submitted in the top bar.
const PANEL_TEXT = "rf-am6";
const TOP_BAR_TEXT = "filtro";
const TYPING_PAUSE_MS = 150;
const SCROLL_TARGET = 1000;

const PROBE = readFileSync(join(here, "home-screen-probe.js"), "utf8");
// Starts of the program as a user starts it (no WebDriver), measured after the driven ones.
const plainStarts = Number(option("plain-starts", "3"));
// A command the plain starts run the program under (words split on spaces; {start} is the
// start's number), for looking into a start: a tracer or a profiler, or a script that sets
// the environment. The tracer's own start then counts in the figures.
const wrapStarts = (option("wrap-starts", "") ?? "").split(" ").filter(Boolean);
/** What the probe told the server: the first 48 cards painted, on the page's clock. */
const probeReports = [];

async function servePageWithProbe() {
  if (!existsSync(join(dist, "index.html"))) throw new Error(`no Vite build in ${dist}`);
  return servePage(dist, {
    page: (html) => html.replace("<head>", '<head><script src="/__home-probe.js"></script>'),
    files: { "/__home-probe.js": PROBE },
    reports: { "/__home-probe-report": (text) => probeReports.push(JSON.parse(decodeURIComponent(text))) },
  });
}

// --- figures from the probe's times --------------------------------------------------------

/** Longest gap between two frames within [from, to], in ms. */
function longestGap(frames, from, to) {
  let longest = 0;
  for (let i = 1; i < frames.length; i++) {
    if (frames[i] < from || frames[i - 1] > to) continue;
    longest = Math.max(longest, frames[i] - frames[i - 1]);
  }
  return longest;
}

function longestTask(probe, from, to) {
  if (!probe.longTaskSupported) return null;
  return probe.longTasks
    .filter((task) => task.start + task.duration >= from && task.start <= to)
    .reduce((longest, task) => Math.max(longest, task.duration), 0);
}

/** The first paint after the last listing change in (from, from + settleMs]; null without change. */
function settledPaint(probe, from, settleMs = 4000) {
  const changes = probe.changes.filter((t) => t > from && t <= from + settleMs);
  if (changes.length === 0) return null;
  const last = changes[changes.length - 1];
  return probe.paints.find((t) => t >= last) ?? null;
}

/** Longest timer-heartbeat gap ending within [from, to]. */
function longestBeatGap(probe, from, to) {
  let longest = 0;
  for (const [at, gap] of probe.beats) if (at >= from && at - gap <= to) longest = Math.max(longest, gap);
  return longest;
}

const held = (probe, from, to) => ({
  gap: longestGap(probe.frames, from, to),
  beat: longestBeatGap(probe, from, to),
  task: longestTask(probe, from, to),
});

// --- steps that drive the page -------------------------------------------------------------

/** The probe's record, read from the page (driver.executeScript or page.evaluate). */
const readProbe = (run) => run("return window.__homeProbe");

async function waitForProbe(run, what, check, timeoutMs = 120000) {
  return waitFor(async () => {
    const probe = await readProbe(run);
    return probe && check(probe) ? probe : null;
  }, what, timeoutMs, 100);
}

const pageNow = (run) => run("return performance.now()");

// --- the program -----------------------------------------------------------------------------

/** The program's start as the page's clock reads it, from /proc (10 ms resolution). */
function processStartOnPageClock(pid, timeOrigin) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const bootSeconds = Number(readFileSync("/proc/stat", "utf8").match(/^btime (\d+)$/m)[1]);
  return bootSeconds * 1000 + startTicks * 10 - timeOrigin;
}

/** Stores the stand-in's catalogue in a world: a first start against it, stopped once it is saved. */
async function storeCatalogue(world, page) {
  const standIn = await startStandIn({ products: productCount });
  const session = await launchProgram(world, { standIn, env: { ZELVO_DEV_URL: page.url, ...usersRendererEnv() } });
  try {
    await waitForApp(session.driver);
    await waitForCatalog(session.driver, ["ready"], 600000);
    await waitFor(
      () =>
        session.driver.executeAsyncScript(
          `const done = arguments[0];
           const ipc = window.__ZELVO_IPC__;
           fetch(ipc.endpoint + "get_app_cache", { method: "POST", headers: { "X-Zelvo-Ipc": ipc.token }, body: JSON.stringify({ key: "products_${slug}" }) })
             .then((r) => r.ok ? r.arrayBuffer() : null).then((b) => done(b ? b.byteLength > 1000 : false), () => done(false));`,
        ),
      "the catalogue to be stored",
      300000,
      1000,
    );
  } finally {
    await session.stop();
    await standIn.stop();
  }
}

// No server answers here: the measured starts show the stored catalogue, offline.
const NO_SERVER = {
  settingsOverride: () => ({
    apiBase: "http://127.0.0.1:9/api",
    webBase: "http://127.0.0.1:9/site",
    updateFeedUrl: "http://127.0.0.1:9/updates/latest.json",
  }),
};

/** Driving steps over WebDriver. */
function webDriverSteps(driver) {
  const run = (script) => driver.executeScript(script);
  return {
    run,
    async type(selector, text, { pauseMs = TYPING_PAUSE_MS, submit = false } = {}) {
      const field = await driver.findElement({ css: selector });
      await field.click();
      for (const character of text) {
        await field.sendKeys(character);
        await sleep(pauseMs);
      }
      if (submit) await field.sendKeys(Key.ENTER);
    },
    async clear(selector, { submit = false } = {}) {
      const field = await driver.findElement({ css: selector });
      await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
      if (submit) await field.sendKeys(Key.ENTER);
    },
    closeWelcome: () => closeWelcome(driver),
    scroll: () => driver.executeAsyncScript(SCROLL_SCRIPT, SCROLL_TARGET),
  };
}

// Scrolls the content area down a screen at a time, a frame apart, until `target` cards
// are rendered; resolves with the start, end and cards reached.
const SCROLL_SCRIPT = `const [target, done] = arguments;
  const area = document.querySelector("[data-content-area]");
  const cards = () => document.querySelectorAll("[data-card], [data-summary-row]").length;
  const start = performance.now();
  const step = () => {
    if (cards() >= target || performance.now() - start > 120000) return done({ start, end: performance.now(), cards: cards() });
    area.scrollTop += area.clientHeight;
    requestAnimationFrame(step);
  };
  step();`;

const PANEL_FIELD = 'input[placeholder="Digite o SKU..."]';
const TOP_FIELD = "[data-top-search] input";

/**
 * One start measured: start to cards, preparation, then (unless `early`) the panel typing,
 * a top-bar search and the scroll; `early` submits the top-bar search as soon as the cards
 * show instead and measures its answer.
 */
async function measureSession(steps, startOnPageClock, { early = false } = {}) {
  const { run } = steps;
  const figures = {};
  let probe = await waitForProbe(run, "the first 48 cards painted", (p) => p.cards48?.painted != null);
  const start = startOnPageClock(probe.timeOrigin);
  figures.cardsFromStart = probe.cards48.painted - start;
  figures.cardsFromPage = probe.cards48.painted;
  figures.startHeld = held(probe, 0, probe.cards48.painted);
  if (early) {
    await steps.closeWelcome();
    await steps.type(TOP_FIELD, TOP_BAR_TEXT, { pauseMs: 0, submit: true });
  }
  probe = await waitForProbe(run, "the panel's options", (p) => p.optionsShown != null);
  figures.optionsAfterCards = probe.optionsShown - probe.cards48.painted;
  figures.preparationHeld = held(probe, probe.cards48.painted, probe.optionsShown);
  if (verbose) {
    // User Timing marks the page may carry (added while looking into a start), after the cards.
    const marks = await run("return performance.getEntriesByType('mark').map((m) => [m.name, Math.round(m.startTime)])");
    if (marks.length) console.log(`marks after cards painted: ${JSON.stringify(marks.map(([name, at]) => [name, Math.round(at - probe.cards48.painted)]))}`);
    const gaps = probe.frames.slice(1).map((t, i) => [t - probe.cards48.painted, t - probe.frames[i]]).filter(([, gap]) => gap > 200);
    console.log(`frame gaps over 200 ms [ms after cards painted, gap]: ${JSON.stringify(gaps.map(([at, gap]) => [Math.round(at), Math.round(gap)]))}`);
    console.log(`beat gaps over 200 ms: ${JSON.stringify(probe.beats.filter(([, gap]) => gap > 200).map(([at, gap]) => [Math.round(at - probe.cards48.painted), Math.round(gap)]))}`);
  }
  if (startOnly) return figures;
  if (early) {
    await sleep(3000);
    probe = await readProbe(run);
    const submitted = probe.submits.at(-1);
    const painted = settledPaint(probe, submitted, 60000);
    figures.earlySearch = {
      answeredMs: painted === null ? null : painted - submitted,
      count: await run("return Number(document.querySelector('[data-result-count]')?.getAttribute('data-result-count'))"),
      held: held(probe, submitted, painted ?? (await pageNow(run))),
    };
    return figures;
  }
  await steps.closeWelcome();
  await sleep(1000);

  // Typing in the panel: a character every TYPING_PAUSE_MS.
  const typingFrom = await pageNow(run);
  await steps.type(PANEL_FIELD, PANEL_TEXT);
  await sleep(2000);
  probe = await readProbe(run);
  const lastInput = probe.inputs.at(-1);
  const followed = settledPaint(probe, lastInput);
  figures.typing = { held: held(probe, typingFrom, followed ?? lastInput), followsMs: followed === null ? null : followed - lastInput };
  await steps.clear(PANEL_FIELD);
  await sleep(1500);

  // A top-bar search applied.
  await steps.type(TOP_FIELD, TOP_BAR_TEXT, { pauseMs: 0, submit: true });
  await sleep(2000);
  probe = await readProbe(run);
  const submitted = probe.submits.at(-1);
  const shown = settledPaint(probe, submitted);
  figures.search = {
    cardsMs: shown === null ? null : shown - submitted,
    held: held(probe, submitted, shown ?? submitted),
    count: await run("return Number(document.querySelector('[data-result-count]')?.getAttribute('data-result-count'))"),
  };
  await steps.clear(TOP_FIELD, { submit: true });
  await sleep(1500);

  // Scrolling the whole catalogue to 1,000 cards.
  const scrolled = await steps.scroll();
  probe = await readProbe(run);
  figures.scroll = { ms: scrolled.end - scrolled.start, cards: scrolled.cards, held: held(probe, scrolled.start, scrolled.end) };
  figures.longTaskSupported = probe.longTaskSupported;
  figures.visibility = probe.visibility.join(" → ");
  const gaps = probe.frames.slice(1).map((t, i) => t - probe.frames[i]).sort((a, b) => a - b);
  figures.medianFrameMs = gaps[Math.floor(gaps.length / 2)];
  return figures;
}

/**
 * Starts without WebDriver: the program run as a user runs it (WebDriver's session adds its
 * own work to a start); the probe tells the page's server when the first 48 cards painted.
 */
async function plainStartRuns(world, page) {
  const { spawn } = await import("node:child_process");
  const starts = [];
  for (let round = 0; round < plainStarts; round++) {
    probeReports.length = 0;
    const command = [...wrapStarts.map((word) => word.replaceAll("{start}", String(round))), world.program];
    const child = spawn(command[0], command.slice(1), { env: { ...world.env, ZELVO_DEV_URL: page.url, ...usersRendererEnv() }, stdio: "ignore" });
    try {
      const report = await waitFor(() => probeReports[0] ?? null, "the probe's report of a plain start", 60000, 50);
      const toOrigin = -processStartOnPageClock(child.pid, report.timeOrigin);
      starts.push(toOrigin + report.cards48.painted);
      if (verbose) console.log(`plain start: process → page ${ms(toOrigin)}, page → cards ${ms(report.cards48.painted)} (in the DOM ${ms(report.cards48.dom)}); thread held [at, ms] ${JSON.stringify(report.beats)}; first frames ${JSON.stringify(report.frames)}`);
      // The start's preparation runs on: let it end before the next start.
      await sleep(8000);
    } finally {
      child.kill("SIGTERM");
      if (child.exitCode === null) await new Promise((done) => child.once("exit", done));
    }
  }
  return starts;
}

async function webKitRuns(page) {
  const world = await makeWorld("home-bench");
  writeSidecar(world, { slug, displayName: settings.defaultProfile.displayName });
  const results = [];
  try {
    console.log("storing the stand-in's catalogue (first start)…");
    await storeCatalogue(world, page);
    for (let round = 0; round <= rounds; round++) {
      const early = round === rounds;
      const session = await launchProgram(world, { standIn: NO_SERVER, env: { ZELVO_DEV_URL: page.url, ...usersRendererEnv() } });
      try {
        const pid = processesOf(world.program)[0];
        await session.driver.manage().setTimeouts({ script: 300000 });
        const steps = webDriverSteps(session.driver);
        // The session starts once the page loads; the probe has been recording since.
        await waitFor(() => session.driver.executeScript("return !!window.__homeProbe"), "the probe in the program's page", 60000);
        const figures = await measureSession(steps, (timeOrigin) => processStartOnPageClock(pid, timeOrigin), { early });
        figures.early = early;
        results.push(figures);
        if (verbose) console.log(JSON.stringify(figures));
      } finally {
        await session.stop();
      }
    }
    if (results.length) results.plainStarts = await plainStartRuns(world, page);
  } finally {
    await removeWorld(world);
  }
  return results;
}

// --- Chromium: the same page in browser mode, the catalogue from routed server answers -----

async function chromiumRuns(page) {
  const data = join(here, ".out", "data");
  const { execFileSync } = await import("node:child_process");
  const { catalogServerPath } = await import("../tests/e2e/lib/common.mjs");
  const dump = (args, file) => {
    if (!existsSync(file)) execFileSync(catalogServerPath, [...args, "--out", file], { stdio: "inherit" });
    return readFileSync(file);
  };
  const answers = {
    products: dump(["--dump-products", String(productCount)], join(data, `products-${productCount}.json`)),
    categories: dump(["--dump-categories"], join(data, "categories.json")),
    companies: dump(["--dump-company"], join(data, "company.json")),
  };
  const browser = await launchBrowser();
  const results = [];
  try {
    const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
    let online = true;
    const api = new URL(settings.apiBase);
    await context.route(`${api.origin}/**`, (route) => {
      const path = new URL(route.request().url()).pathname;
      if (!online) return route.abort("connectionrefused");
      const body = path.includes("/products/") ? answers.products : path.includes("/categories/") ? answers.categories : path.includes("/companies/") ? answers.companies : null;
      if (!body) return route.fulfill({ status: 404, body: "" });
      return route.fulfill({ status: 200, contentType: "application/json", headers: { "access-control-allow-origin": "*" }, body });
    });
    const tab = await context.newPage();
    tab.on("crash", () => console.log("Chromium: the page crashed"));
    tab.on("pageerror", (error) => console.log(`Chromium page error: ${error.message}`));
    // First load: the catalogue downloaded and stored in the browser's own database.
    await tab.goto(page.url);
    await tab.waitForFunction(() => document.documentElement.getAttribute("data-catalog-state") === "ready", null, { timeout: 600000 });
    await tab.waitForTimeout(5000);
    online = false;
    const run = (script) => tab.evaluate(`(() => { ${script} })()`);
    const steps = {
      run,
      async type(selector, text, { pauseMs = TYPING_PAUSE_MS, submit = false } = {}) {
        await tab.click(selector);
        for (const character of text) {
          await tab.keyboard.type(character);
          await sleep(pauseMs);
        }
        if (submit) await tab.keyboard.press("Enter");
      },
      async clear(selector, { submit = false } = {}) {
        await tab.fill(selector, "");
        if (submit) await tab.press(selector, "Enter");
      },
      closeWelcome: async () => {
        await tab.click("[data-welcome-view-all]");
        await tab.waitForSelector("[data-welcome-overlay]", { state: "detached" });
      },
      scroll: () =>
        tab.evaluate(
          ([script, target]) => new Promise((done) => new Function(script)(target, done)),
          [SCROLL_SCRIPT, SCROLL_TARGET],
        ),
    };
    for (let round = 0; round <= rounds; round++) {
      const early = round === rounds;
      const requested = Date.now();
      await tab.reload();
      await waitFor(() => run("return !!window.__homeProbe"), "the probe in Chromium", 60000);
      // A browser page has no process start: its start is the reload's request.
      const figures = await measureSession(steps, (timeOrigin) => requested - timeOrigin, { early });
      figures.early = early;
      results.push(figures);
      if (verbose) console.log(JSON.stringify(figures));
    }
  } finally {
    await browser.close();
  }
  return results;
}

// --- report --------------------------------------------------------------------------------

const ms = (value) => (value === null || value === undefined || Number.isNaN(value) ? "—" : `${value.toFixed(0)}`);
const range = (values) => {
  const known = values.filter((v) => v !== null && v !== undefined && !Number.isNaN(v)).sort((a, b) => a - b);
  if (known.length === 0) return "—";
  return known.length === 1 ? ms(known[0]) : `${ms(known[0])} / ${ms(known[Math.floor(known.length / 2)])} / ${ms(known.at(-1))}`;
};
const heldText = (list) =>
  `thread held ${range(list.map((h) => h.beat))} (frame gap ${range(list.map((h) => h.gap))}` +
  (list[0]?.task === null ? ")" : `, long task ${range(list.map((h) => h.task))})`);

function report(where, results) {
  const normal = results.filter((r) => !r.early);
  if (results.plainStarts?.length)
    console.log(`\n${where}: started as a user starts it (no WebDriver): start → first 48 cards painted ${range(results.plainStarts)}`);
  if (startOnly) {
    console.log(`\n## ${where} — ${label}: start and preparation only`);
    for (const r of results) console.log(`cards from start ${ms(r.cardsFromStart)}; held before ${heldText([r.startHeld])}; preparation ${ms(r.optionsAfterCards)}, held ${heldText([r.preparationHeld])}`);
    return;
  }
  const early = results.find((r) => r.early);
  console.log(`\n## ${where} — ${label} (${normal.length} starts; min / median / max ms)`);
  console.log(`long-task timeline: ${normal[0]?.longTaskSupported ? "supported" : "not supported"}; page ${normal[0]?.visibility}; median frame ${range(normal.map((r) => r.medianFrameMs))} ms`);
  console.log("(thread held: the longest gap of a zero-delay timer chain, which a long task delays)");
  console.log(`start → first 48 cards painted: ${range(normal.map((r) => r.cardsFromStart))} (page start → cards ${range(normal.map((r) => r.cardsFromPage))}); held before them: ${heldText(normal.map((r) => r.startHeld))}`);
  console.log(`preparing the indexes (cards painted → panel options): ${range(normal.map((r) => r.optionsAfterCards))}; held meanwhile: ${heldText(normal.map((r) => r.preparationHeld))}`);
  console.log(`typing "${PANEL_TEXT}" in the panel: held ${heldText(normal.map((r) => r.typing.held))}; last key → list painted ${range(normal.map((r) => r.typing.followsMs))}`);
  console.log(`top-bar search "${TOP_BAR_TEXT}" (${normal[0]?.search.count} products): submit → cards painted ${range(normal.map((r) => r.search.cardsMs))}; held ${heldText(normal.map((r) => r.search.held))}`);
  console.log(`scrolling to ${SCROLL_TARGET} cards: ${range(normal.map((r) => r.scroll.ms))} (reached ${normal.map((r) => r.scroll.cards).join(", ")}); held ${heldText(normal.map((r) => r.scroll.held))}`);
  if (early) {
    console.log(
      `top-bar search submitted as the cards show: submit → answer painted ${ms(early.earlySearch.answeredMs)} (${early.earlySearch.count} products); ` +
        `held ${heldText([early.earlySearch.held])}; preparation ${ms(early.optionsAfterCards)}, held ${heldText([early.preparationHeld])}`,
    );
  }
}

const page = await servePageWithProbe();
console.log(`# home screen benchmark: ${productCount} products, page ${dist}`);
try {
  if (withWebKit) {
    const results = await webKitRuns(page);
    console.log(`(the page came from the benchmark's server: ${page.requests()} requests)`);
    report("program window (WebKitGTK)", results);
  }
  if (withChromium) report("Chromium (browser mode)", await chromiumRuns(page));
} finally {
  await page.close();
}
