// The offline catalogue in the real program against the stand-in: the first start downloads
// and stores the catalogue and its pictures with the progress labels in order; a restart with
// the stand-in stopped shows it at once; a new catalogue version and the reload download
// everything again; a run killed during the pictures resumes and is never taken for complete.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { closeWelcome, invokeInPage, picturesPainted, resultCount, saveScreenshot, SYNC_BAR_SCRIPT, syncBar, waitFor, waitForCatalog, withProgram, writeSidecar } from "./lib/harness.mjs";

const PRODUCTS = 240;
const SLUG = "rodaforte";

/** A stand-in of PRODUCTS products and the installer's profile beside the program. */
const installed = {
  standIn: { products: PRODUCTS },
  // As the company's installer leaves it, so every start opens the same company store.
  prepare: (world) => writeSidecar(world, { slug: SLUG, displayName: "Roda Forte Autopeças" }),
};

const requestsTo = async (standIn, prefix) => (await standIn.requests()).filter((r) => r.method === "GET" && r.path.startsWith(prefix)).length;

/** The home screen's product count: with nothing searched, the whole catalogue. */
const shownCount = async (driver) => String(await resultCount(driver));
const syncStatus = async (driver) => (await syncBar(driver))[0];

/** Records every change of the progress bar under the top bar, from now on. */
async function watchProgress(driver) {
  await driver.executeScript(`
    window.__progress = [];
    const read = () => {
      const record = ${SYNC_BAR_SCRIPT};
      const last = window.__progress[window.__progress.length - 1];
      if (!last || last.join("|") !== record.join("|")) window.__progress.push(record);
    };
    read();
    new MutationObserver(read).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["aria-valuenow", "aria-label", "data-sync-status"] });`);
}

/** A picture of the window once decoded pictures have been painted. */
async function paintedScreenshot(driver, name) {
  await picturesPainted(driver);
  await saveScreenshot(driver, name);
}

const progress = (driver) => driver.executeScript("return window.__progress");

// The labels of the company and catalogue stages of a download.
const DOWNLOAD_STAGES = ["Baixando dados da empresa...", "Salvando logotipo e identidade visual...", "Baixando produtos...", "Baixando categorias...", "Catálogo salvo localmente"];

/** The first cards' pictures: every one an asset address that loaded. */
async function shownPictures(driver) {
  return driver.executeScript(`return [...document.querySelectorAll("[data-card] [data-product-image]")].slice(0, 8)
    .map((img) => [img.getAttribute("src") ?? "", img.complete && img.naturalWidth > 0]);`);
}

async function storedJson(driver, key) {
  const answer = await invokeInPage(driver, "get_app_cache", { key });
  assert.equal(answer.ok, true, answer.error);
  return answer.value === null ? null : JSON.parse(answer.value);
}

/** The catalogue counts as downloaded once its completed run is recorded. */
const downloadRecorded = async (driver) => (await storedJson(driver, `catalog_sync_status_${SLUG}`)) !== null;

async function waitForSyncEnd(driver, timeoutMs = 180000) {
  await waitFor(async () => (await downloadRecorded(driver)) && (await syncStatus(driver)) !== "syncing", "the download to finish", timeoutMs, 250);
}

/** Starts from a catalogue already downloaded and its pictures run finished. */
async function downloaded(app) {
  assert.equal(await waitForCatalog(app.driver), "ready");
  assert.equal(await shownCount(app.driver), String(PRODUCTS));
  await waitForSyncEnd(app.driver);
}

test("the first start downloads and stores the catalogue, then its pictures, with the progress in order; a restart offline shows them at once", (t) =>
  withProgram(
    t,
    {
      ...installed,
      prepare: async (world, standIn) => {
        installed.prepare(world);
        // Slow products answer: time to start watching before the pictures run begins.
        await standIn.fault({ route: "products", mode: "delay", delayMs: 3000, times: 1 });
      },
    },
    async (app) => {
    const { standIn } = app;
    const driver = app.driver;
    await watchProgress(driver);
    await waitFor(async () => (await shownCount(driver)) === String(PRODUCTS), "the catalogue", 60000);
    await waitForSyncEnd(driver);

    const seen = await progress(driver);
    const syncing = seen.filter(([status]) => status === "syncing" || status === "completed");
    assert.deepEqual(syncing[0], ["syncing", 3, "Salvando logotipo e identidade visual..."]);
    // The screen may merge the pictures stage's first record with the first picture's.
    assert.equal(syncing[1][1], 15);
    assert.deepEqual(syncing.at(-1), ["completed", 100, "Sincronização concluída"]);
    for (const [, , label] of syncing.slice(1, -1)) assert.match(label, /^Baixando imagens(\.\.\. \d+\/\d+| dos produtos\.\.\.)$/);
    const percents = syncing.map(([, percent]) => percent);
    assert.deepEqual(percents, [...percents].sort((a, b) => a - b), `percentages only grow: ${percents}`);
    // The bar goes away 2500 ms after the end.
    await waitFor(async () => (await syncStatus(driver)) === "idle", "the progress to reset", 6000);

    const snapshot = await storedJson(driver, `products_${SLUG}`);
    assert.equal(snapshot.products.length, PRODUCTS);
    assert.ok(snapshot.company.logo_local, "the logo is kept in the brand store");
    const referenced = snapshot.products.filter((p) => p.image_local === `local:product:${snapshot.company.id}:${p.id}`);
    assert.ok(referenced.length > PRODUCTS * 0.8, `${referenced.length} products carry their picture reference`);
    // What the next start paints before the whole catalogue is read: its first 48, in order.
    const first = await storedJson(driver, `catalog_first_screen_${SLUG}`);
    assert.deepEqual(first.products.map((p) => p.id), snapshot.products.slice(0, 48).map((p) => p.id));
    assert.equal(first.totalProducts, snapshot.totalProducts);
    assert.equal(first.company.id, snapshot.company.id);
    const status = await storedJson(driver, `catalog_sync_status_${SLUG}`);
    assert.equal(status.companySlug, SLUG);
    assert.equal(status.productCount, PRODUCTS);
    assert.equal(status.catalogVersion, 3);

    await waitFor(async () => {
      const pictures = await shownPictures(driver);
      return pictures.length === 8 && pictures.filter(([src, loaded]) => src.startsWith("asset://localhost/") && loaded).length >= 6;
    }, "the pictures from the local cache", 20000);
    await paintedScreenshot(driver, "catalog-first-start");

    // The same installation with the stand-in stopped.
    await app.stop();
    await standIn.stop();
    const offline = await app.start();
    const started = Date.now();
    assert.equal(await waitForCatalog(offline), "ready");
    assert.equal(await shownCount(offline), String(PRODUCTS));
    const shownAfter = Date.now() - started;
    assert.equal(await downloadRecorded(offline), true);
    // The catalogue's own first cards are the ones the first screen showed.
    const shownIds = await offline.executeScript(`return [...document.querySelectorAll("[data-card]")].slice(0, 48).map((card) => Number(card.getAttribute("data-product-id")))`);
    assert.deepEqual(shownIds, first.products.map((p) => p.id));
    await waitFor(async () => (await shownPictures(offline)).filter(([src, loaded]) => src.startsWith("asset://") && loaded).length >= 6, "cached pictures", 15000);
    assert.equal(await offline.executeScript("return document.querySelector('[data-testid=catalog-error]')"), null);
    console.log(`stored catalogue of ${PRODUCTS} products shown ${shownAfter} ms after the page loaded`);
    await paintedScreenshot(offline, "catalog-offline-restart");
    },
  ));

test("a new catalogue version on the stand-in downloads everything again at activation", (t) =>
  withProgram(t, installed, async (app) => {
    const { standIn } = app;
    await downloaded(app);
    await app.stop();
    const before = await requestsTo(standIn, "/api/products/");
    assert.equal(await standIn.bumpVersion(SLUG), 4);
    await standIn.fault({ route: "companies", mode: "delay", delayMs: 1500, times: 2 });
    const driver = await app.start();
    await watchProgress(driver);
    await waitFor(async () => (await storedJson(driver, `catalog_sync_status_${SLUG}`))?.catalogVersion === 4, "the new version's download to finish", 180000, 500);
    // A stored catalogue is shown without asking for products: only the full download asks.
    assert.ok((await requestsTo(standIn, "/api/products/")) > before, "the products were downloaded again");
    const labels = (await progress(driver)).map(([, , label]) => label);
    assert.ok(labels.includes("Sincronização concluída"), labels.join(" / "));
    assert.ok(labels.some((label) => DOWNLOAD_STAGES.includes(label)), `a company or catalogue stage was shown: ${labels.join(" / ")}`);
  }));

test("the reload removes everything and downloads it again", (t) =>
  withProgram(t, installed, async (app) => {
    const { driver, world } = app;
    await downloaded(app);
    await waitFor(async () => (await syncStatus(driver)) === "idle", "no run in progress", 60000);
    const marker = join(world.localAppData, "com.zelvonet.desktop", "products", "marker.txt");
    mkdirSync(join(marker, ".."), { recursive: true });
    writeFileSync(marker, "left from before the reload");
    await watchProgress(driver);
    await closeWelcome(driver);
    await driver.findElement({ css: "[data-reload-catalog]" }).click();
    await waitFor(async () => (await progress(driver)).some(([, , label]) => label === "Sincronização concluída"), "the reload to finish", 180000, 500);
    const labels = (await progress(driver)).map(([, , label]) => label);
    assert.equal(labels.find((label) => label !== ""), "Removendo dados locais...");
    // A stage that ends within the same frame as the next one never reaches the screen (React
    // paints the later label), so any stage of the new download counts.
    assert.ok(
      labels.some((label) => DOWNLOAD_STAGES.includes(label)),
      `a stage of the new download was shown: ${labels.join(" / ")}`,
    );
    assert.equal(existsSync(marker), false, "the cache was emptied");
    await waitFor(async () => (await shownCount(driver)) === String(PRODUCTS), "the catalogue again", 30000);
  }));

test("a picture download cut short resumes after the program was killed, without taking the half-done run for complete", (t) =>
  withProgram(t, { ...installed, standIn: { products: PRODUCTS, args: ["--fault", "media:delay:150"] } }, async (app) => {
    const { standIn } = app;
    // Slow pictures, so the run is still going when the program is killed.
    const driver = app.driver;
    await waitFor(async () => {
      const [, , label] = await syncBar(driver);
      const match = /^Baixando imagens\.\.\. (\d+)\/(\d+)$/.exec(label);
      return match && Number(match[1]) >= 40;
    }, "the pictures run under way", 120000, 200);
    const before = await requestsTo(standIn, "/media/products/");
    for (const pid of app.session.pids()) process.kill(pid, "SIGKILL");
    await app.stop({ expectStatus: 137 });

    await standIn.reset();
    const again = await app.start();
    await waitFor(async () => (await shownCount(again)) === String(PRODUCTS), "the stored catalogue", 30000);
    // Nothing recorded the cut-short run as complete.
    const statusAtStart = await storedJson(again, `catalog_sync_status_${SLUG}`);
    assert.equal(statusAtStart, null);
    await watchProgress(again);
    await waitForSyncEnd(again);
    const status = await storedJson(again, `catalog_sync_status_${SLUG}`);
    assert.equal(status.productCount, PRODUCTS);
    const resumed = (await requestsTo(standIn, "/media/products/")) - before;
    assert.ok(resumed < PRODUCTS - 30, `only the missing pictures are fetched again (${resumed} requests)`);
    const snapshot = await storedJson(again, `products_${SLUG}`);
    assert.ok(snapshot.products.filter((p) => String(p.image_local ?? "").startsWith("local:product:")).length > PRODUCTS * 0.8);
  }));
