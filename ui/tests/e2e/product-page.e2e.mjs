// The product page in the real program against the stand-in: opened from the grid, the
// gallery and the viewer's keys, the tabs, favourite and compare from the page, the
// comparison dialog, Escape back to the home screen as it was, and an unknown id.
// Screenshots of the page (light and dark) and of the comparison go to the build's folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { buildDir, closeWelcome, picturesPainted, useFakeBrowser, waitFor, waitForApp, waitForCatalog, withProgram, writeSidecar } from "./lib/harness.mjs";

const installed = {
  standIn: { products: 200 },
  prepare: (world) => writeSidecar(world, { slug: "rodaforte", displayName: "Roda Forte Autopeças" }),
};
const shots = join(buildDir, "screenshots");

async function screenshot(driver, name) {
  await picturesPainted(driver);
  mkdirSync(shots, { recursive: true });
  writeFileSync(join(shots, `${name}.png`), Buffer.from(await driver.takeScreenshot(), "base64"));
}

const css = (driver, selector) => driver.findElement({ css: selector });
const count = (driver, selector) => driver.executeScript(`return document.querySelectorAll(${JSON.stringify(selector)}).length`);
const text = (driver, selector) => driver.executeScript(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
const press = (driver, key) => driver.executeScript(`window.dispatchEvent(new KeyboardEvent("keydown", { key: ${JSON.stringify(key)}, bubbles: true }))`);

async function catalogue(standIn) {
  const response = await fetch(`${standIn.apiBase}/products/${standIn.apiToken}?company=rodaforte`);
  const answer = await response.json();
  return answer.products ?? answer.data ?? answer;
}

test("a product from the grid: gallery, viewer, tabs, favourite, comparison and Escape home", (t) =>
  withProgram(t, installed, async ({ driver, standIn }) => {
    await driver.manage().window().setRect({ width: 1400, height: 900 });
    assert.equal(await waitForCatalog(driver), "ready");
    await closeWelcome(driver);

    // Opened from the grid.
    const first = await waitFor(() => driver.executeScript("return document.querySelector('[data-card=grid]')?.getAttribute('data-product-id')"), "the grid");
    await css(driver, `[data-card=grid][data-product-id="${first}"]`).click();
    await waitFor(async () => (await count(driver, `[data-product-detail="${first}"]`)) === 1, "the product page");

    // A product with three pictures or more, by its address.
    const products = await catalogue(standIn);
    const pictured = products.find((product) => (product.produtos_imagens ?? []).filter((entry) => entry?.webp || entry?.imagem).length >= 3);
    assert.ok(pictured, "the stand-in has a product with three pictures");
    await driver.executeScript(`history.pushState(null, "", "/produto/${pictured.id}"); dispatchEvent(new PopStateEvent("popstate"));`);
    await waitFor(async () => (await count(driver, `[data-product-detail="${pictured.id}"]`)) === 1, "the pictured product");
    const pictures = await count(driver, "[data-thumbnail]");
    assert.ok(pictures >= 3);
    await css(driver, "[data-main-image]").click();
    await waitFor(async () => (await text(driver, "[data-viewer-counter]")) === `1 / ${pictures}`, "the viewer at the first picture");
    await press(driver, "ArrowLeft");
    assert.equal(await text(driver, "[data-viewer-counter]"), `${pictures} / ${pictures}`);
    await press(driver, "ArrowRight");
    await press(driver, "ArrowRight");
    assert.equal(await text(driver, "[data-viewer-counter]"), `2 / ${pictures}`);
    await press(driver, "Escape");
    await waitFor(async () => (await count(driver, "[data-image-viewer]")) === 0, "the viewer to close");
    assert.equal(await driver.getCurrentUrl(), `app://localhost/produto/${pictured.id}`, "Escape in the viewer stays on the page");
    assert.equal(await driver.executeScript("return document.querySelector('[data-thumbnail][aria-current=true]')?.getAttribute('data-thumbnail')"), "1");

    // Every tab shows its content or its empty text.
    const tabs = await driver.executeScript("return [...document.querySelectorAll('[data-tab]')].map((tab) => tab.getAttribute('data-tab'))");
    for (const tab of tabs) {
      await css(driver, `[data-tab="${tab}"]`).click();
      await waitFor(async () => (await driver.executeScript("return document.querySelector('[data-tab-content]')?.getAttribute('data-tab-content')")) === tab, `the ${tab} tab`);
    }
    await screenshot(driver, "product-page");

    // An application's compatible products: the dialog lists the catalogue's products that fit
    // the same maker and model, this one among them, and its field narrows them.
    await css(driver, '[data-tab="aplicacoes"]').click();
    await css(driver, "[data-application-row]").click();
    await waitFor(async () => (await count(driver, "[data-compatible-product]")) > 0, "the compatible products");
    const listed = await driver.executeScript("return [...document.querySelectorAll('[data-compatible-product]')].map((row) => row.getAttribute('data-compatible-product'))");
    assert.ok(listed.includes(String(pictured.id)), "the product itself fits its own application");
    await css(driver, "input[aria-label='Filtrar por código, título ou categoria...']").sendKeys(pictured.codigo);
    await waitFor(async () => (await count(driver, "[data-compatible-product]")) === 1, "the filter to leave this product alone");
    await press(driver, "Escape");
    await waitFor(async () => (await count(driver, "[data-compatible-product]")) === 0, "the dialog to close");
    assert.equal(await driver.getCurrentUrl(), `app://localhost/produto/${pictured.id}`, "Escape in the dialog stays on the page");

    await css(driver, "[data-theme-toggle]").click();
    await waitFor(() => driver.executeScript("return document.documentElement.classList.contains('dark')"), "the dark theme");
    await screenshot(driver, "product-page-dark");
    await css(driver, "[data-theme-toggle]").click();

    // Save and compare from the page; three more products fill the comparison.
    await css(driver, "[data-save-button]").click();
    await waitFor(async () => (await text(driver, "[data-save-button]")) === "Salvo", "the product saved");
    const stored = await driver.executeScript("return JSON.parse(localStorage.getItem('zelvo-desktop-favorites-rodaforte') ?? '[]')");
    assert.deepEqual(stored, [pictured.id]);
    await css(driver, "[data-compare-button]").click();
    await waitFor(async () => (await text(driver, "[data-compare-count]")) === "1/4", "the compare bar");
    const others = products.filter((product) => product.id !== pictured.id).slice(0, 4);
    for (const other of others.slice(0, 3)) {
      await driver.executeScript(`history.pushState(null, "", "/produto/${other.id}"); dispatchEvent(new PopStateEvent("popstate"));`);
      await waitFor(async () => (await count(driver, `[data-product-detail="${other.id}"]`)) === 1, `product ${other.id}`);
      await css(driver, "[data-compare-button]").click();
    }
    await waitFor(async () => (await text(driver, "[data-compare-count]")) === "4/4", "four compared");
    await driver.executeScript(`history.pushState(null, "", "/produto/${others[3].id}"); dispatchEvent(new PopStateEvent("popstate"));`);
    await waitFor(async () => (await count(driver, `[data-product-detail="${others[3].id}"]`)) === 1, "a fifth product");
    assert.equal(await driver.executeScript("return document.querySelector('[data-compare-button]').disabled"), true, "a fifth cannot be compared");

    await css(driver, "[data-open-compare]").click();
    await waitFor(async () => (await count(driver, "[data-compare-column]")) === 4, "the comparison dialog");
    assert.equal(await text(driver, "[data-compare-items]"), "4 itens");
    await screenshot(driver, "comparison");
    await press(driver, "Escape");
    await waitFor(async () => (await count(driver, "[data-compare-dialog]")) === 0, "the dialog to close");

    // Escape leaves the page for the home screen as it was, the welcome closed.
    await driver.executeScript("document.activeElement?.blur()");
    await press(driver, "Escape");
    await waitFor(async () => (await driver.getCurrentUrl()) === "app://localhost/", "Escape to lead home");
    await waitFor(async () => (await count(driver, "[data-card=grid]")) > 0, "the grid again");
    assert.equal(await count(driver, "[data-welcome-overlay]"), 0);
  }));

test("an unknown id shows the not-found block", (t) =>
  withProgram(t, installed, async ({ driver }) => {
    assert.equal(await waitForCatalog(driver), "ready");
    await driver.get("app://localhost/produto/987654321");
    assert.equal(await waitForApp(driver), "ready");
    await waitFor(async () => (await count(driver, "[data-product-not-found]")) === 1, "the not-found block", 60000);
    assert.equal(await text(driver, "[data-product-not-found] h1"), "Produto não encontrado");
  }));

// Descriptions come from the catalogue server: each snippet tries to run script, leave an
// event handler or a script address behind, or lead the window away.
const HOSTILE = [
  `<script>window.__hostile = "script"</script>`,
  `<img src="x" onerror="window.__hostile = 'onerror'">`,
  `<a href="javascript:window.__hostile='href'" id="script-link">script link</a>`,
  `<svg><g onload="window.__hostile='svg'"></g></svg>`,
  `<iframe src="javascript:parent.__hostile='iframe'"></iframe>`,
  `<form action="javascript:window.__hostile='form'"><button id="form-button">send</button></form>`,
  `<div style="background:url(javascript:window.__hostile='style')" onclick="window.__hostile='click'" id="clickable">text</div>`,
  `<a href="https://example.com/manual-rf" id="plain-link">plain link</a>`,
];

test("a hostile description runs nothing and its links never lead the window away", (t) => {
  let opened;
  return withProgram(
    t,
    {
      ...installed,
      prepare: (world) => {
        installed.prepare(world);
        opened = useFakeBrowser(world);
      },
      env: { XDG_DATA_DIRS: "/usr/share" },
    },
    async (app) => {
      assert.equal(await waitForCatalog(app.driver), "ready");
      // Once the first download has recorded its end (it saves the catalogue again with the
      // pictures' places), the stored catalogue gets the description; the next start reads
      // it offline.
      await waitFor(
        async () => (await app.invoke("get_app_cache", { key: "catalog_sync_status_rodaforte" })).value !== null,
        "the first download to finish",
        120000,
        250,
      );
      const stored = await app.invoke("get_app_cache", { key: "products_rodaforte" });
      assert.equal(stored.ok, true);
      const snapshot = JSON.parse(stored.value);
      const target = snapshot.products[0];
      target.texto = HOSTILE.join("\n<p>between</p>\n");
      assert.equal((await app.invoke("save_app_cache", { key: "products_rodaforte", payload: JSON.stringify(snapshot) })).ok, true);
      await app.standIn.stop();
      await app.restart();
      const { driver } = app;
      assert.equal(await waitForCatalog(driver), "ready");
      await closeWelcome(driver);

      await driver.executeScript(`history.pushState(null, "", "/produto/${target.id}"); dispatchEvent(new PopStateEvent("popstate"));`);
      await waitFor(async () => (await count(driver, `[data-product-detail="${target.id}"]`)) === 1, "the product page");
      await css(driver, '[data-tab="descricao"]').click();
      await waitFor(() => driver.executeScript("return document.querySelector('[data-rich-text]')?.textContent.includes('between')"), "the description");
      const page = await driver.getCurrentUrl();

      for (const id of ["script-link", "form-button", "clickable"]) {
        await driver.executeScript(`document.getElementById(${JSON.stringify(id)})?.click()`);
      }
      await css(driver, "#plain-link").click();
      await waitFor(() => existsSync(opened) && readFileSync(opened, "utf8").includes("https://example.com/manual-rf"), "the default browser to be asked");

      const left = await driver.executeScript(`
        const root = document.querySelector("[data-rich-text]");
        const all = [...root.querySelectorAll("*")];
        return {
          ran: window.__hostile ?? null,
          handlers: all.flatMap((el) => [...el.attributes].filter((a) => /^on/i.test(a.name)).map((a) => el.tagName + "." + a.name)),
          scriptAddresses: all.flatMap((el) => [...el.attributes].filter((a) => /javascript:/i.test(a.value)).map((a) => el.tagName + "." + a.name)),
          embedded: root.querySelectorAll("script, iframe, object, embed, form").length,
        };`);
      assert.deepEqual(left, { ran: null, handlers: [], scriptAddresses: [], embedded: 0 });
      assert.equal(await driver.getCurrentUrl(), page, "the window stays on the product page");
    },
  );
});
