// The home screen in the real program against the stand-in: the welcome overlay, the top-bar
// search with its recent list, the filter panel, the three views, favourites mode, Escape back
// from a product page restoring the view, and the narrow layout's drawer. Screenshots of each
// view go to the build's screenshots folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { buildDir, clickLaidOut, closeWelcome, picturesPainted, resultCount, settled, waitFor, waitForCatalog, withProgram, writeSidecar } from "./lib/harness.mjs";

const PRODUCTS = 300;
const installed = {
  standIn: { products: PRODUCTS },
  prepare: (world) => writeSidecar(world, { slug: "rodaforte", displayName: "Roda Forte Autopeças" }),
};
const shots = join(buildDir, "screenshots");

async function screenshot(driver, name) {
  await picturesPainted(driver);
  mkdirSync(shots, { recursive: true });
  writeFileSync(join(shots, `${name}.png`), Buffer.from(await driver.takeScreenshot(), "base64"));
}

const count = (driver) => settled(() => resultCount(driver), "the result count", { accept: (value) => value !== null });
const css = (driver, selector) => driver.findElement({ css: selector });
const all = (driver, selector) => driver.executeScript(`return document.querySelectorAll(${JSON.stringify(selector)}).length`);
const attribute = (driver, selector, name) =>
  driver.executeScript(`return document.querySelector(${JSON.stringify(selector)})?.getAttribute(${JSON.stringify(name)}) ?? null`);

async function setWindow(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  await waitFor(async () => (await driver.executeScript("return window.innerWidth")) <= width, `a window ${width} wide`);
}

/** Types into the top-bar field and presses Enter. */
async function topSearch(driver, text) {
  const field = await css(driver, "[data-top-search] input");
  // Selected and typed over, as a user would: a programmatic clear is not an edit React sees.
  await field.sendKeys(Key.chord(Key.CONTROL, "a"));
  await field.sendKeys(Key.BACK_SPACE);
  await field.sendKeys(text, Key.ENTER);
}

test("welcome, top-bar search, filters, the three views, favourites and Escape back from a product", (t) =>
  withProgram(t, installed, async ({ driver }) => {
    await setWindow(driver, 1280, 800);
    assert.equal(await waitForCatalog(driver), "ready");
    // The welcome overlay opens at start with its search and view-all cards.
    const title = await waitFor(() => driver.executeScript("return document.querySelector('[data-welcome-overlay] h1')?.textContent"), "the welcome overlay", 60000);
    assert.equal(title, "Como deseja buscar?");
    assert.equal(await attribute(driver, "[data-welcome-overlay]", "role"), "dialog");
    // The search card's field takes the focus shortly after opening.
    await waitFor(() => driver.executeScript("return document.activeElement?.closest('[data-welcome-search]') !== null"), "the welcome field focused");
    const firstCode = await driver.executeScript("return document.querySelector('[data-card=grid] .text-cta')?.textContent");
    assert.ok(firstCode, "the grid shows behind the overlay");
    await screenshot(driver, "welcome");
    await driver.switchTo().activeElement().sendKeys(firstCode, "\uE007");
    await waitFor(async () => (await all(driver, "[data-welcome-overlay]")) === 0, "the overlay to close");
    assert.equal(await css(driver, "[data-top-search] input").getAttribute("value"), firstCode);
    const found = await count(driver);
    assert.ok(found >= 1 && found < PRODUCTS, `a search for ${firstCode} finds ${found}`);

    // An empty top-bar submit clears the search; a new one is recorded in the recent list.
    await topSearch(driver, "");
    assert.equal(await count(driver), PRODUCTS);
    await topSearch(driver, "filtro");
    const filtered = await count(driver);
    assert.ok(filtered > 0 && filtered < PRODUCTS, `"filtro" finds ${filtered}`);
    // Focusing the field (again) opens the recent searches.
    await driver.executeScript("document.activeElement?.blur()");
    await css(driver, "[data-top-search] input").click();
    await waitFor(() => driver.executeScript("return [...document.querySelectorAll('[data-recent]')].map((b) => b.textContent).join('|')"), "the recent list");
    assert.equal(await driver.executeScript("return document.querySelector('[data-recent]').textContent"), "filtro");
    await topSearch(driver, "");

    // A manufacturer of the panel narrows the list.
    const maker = await driver.executeScript(`const select = document.querySelector('[data-filter-panel] select');
      return select.options[1].value;`);
    await css(driver, "[data-filter-panel] select").sendKeys(maker);
    await waitFor(async () => (await count(driver)) < PRODUCTS, "the manufacturer filter");
    const byMaker = await count(driver);
    await screenshot(driver, "grid");

    // The three views over the same list; list and grid start at 48 cards.
    await css(driver, "[data-view-mode=list]").click();
    await waitFor(async () => (await all(driver, "[data-card=list]")) === Math.min(48, byMaker), "the list view");
    await screenshot(driver, "list");
    await css(driver, "[data-view-mode=resumida]").click();
    await waitFor(async () => (await all(driver, "[data-summary-row]")) > 0, "the summary view");
    const firstRow = await attribute(driver, "[data-summary-row]", "data-product-id");
    assert.equal(await attribute(driver, "[data-summary-row][aria-current=true]", "data-product-id"), firstRow);
    await driver.executeScript("document.activeElement?.blur()");
    await driver.actions().sendKeys("\uE015").perform();
    const secondRow = await driver.executeScript("return document.querySelectorAll('[data-summary-row]')[1]?.getAttribute('data-product-id')");
    await waitFor(async () => (await attribute(driver, "[data-summary-row][aria-current=true]", "data-product-id")) === secondRow, "Arrow Down to select the next row");
    await screenshot(driver, "summary");
    assert.equal(await driver.executeScript("return localStorage.getItem('zelvo-desktop-view-mode')"), "resumida");

    // Escape on a product page comes back to the same view, filters and selection.
    await driver.executeScript(`history.pushState(null, "", "/produto/${secondRow}"); dispatchEvent(new PopStateEvent("popstate"));`);
    await waitFor(async () => (await all(driver, "[data-summary-view]")) === 0, "the product page");
    await driver.executeScript("document.activeElement?.blur()");
    await driver.actions().sendKeys("\uE00C").perform();
    await waitFor(async () => (await all(driver, "[data-summary-row]")) > 0, "the home screen again");
    assert.equal(await all(driver, "[data-welcome-overlay]"), 0, "a restored entry opens no welcome");
    assert.equal(await attribute(driver, "[data-summary-row][aria-current=true]", "data-product-id"), secondRow);
    assert.equal(await count(driver), byMaker);

    // Favourites: a star on a grid card, then favourites mode lists only it.
    await css(driver, "[data-view-mode=grid]").click();
    await waitFor(async () => (await all(driver, "[data-card=grid]")) > 0, "the grid");
    const starred = await attribute(driver, "[data-card=grid]", "data-product-id");
    await clickLaidOut(driver, "[data-card=grid] [data-favorite-star]");
    assert.equal(await driver.executeScript("return document.querySelector('[data-favorites-badge]')?.textContent"), "1");
    assert.equal(await driver.getCurrentUrl(), "app://localhost/", "the star does not open the product");
    await css(driver, "[data-favorites-toggle]").click();
    await waitFor(async () => (await count(driver)) === 1, "favourites mode");
    assert.equal(await attribute(driver, "[data-card=grid]", "data-product-id"), starred);
    await css(driver, "[data-theme-toggle]").click();
    await waitFor(() => driver.executeScript("return document.documentElement.classList.contains('dark')"), "the dark theme");
    await css(driver, "[data-favorites-toggle]").click();
    await waitFor(async () => (await count(driver)) === byMaker, "all products again");
    await screenshot(driver, "grid-dark");
  }));

// The window opens at the size it was left at: narrower than the wide layout, above the minimum.
const narrow = {
  ...installed,
  prepare: (world) => {
    installed.prepare(world);
    const folder = join(world.appData, "com.zelvonet.desktop");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, ".window-state.v2.json"), JSON.stringify({ main: { x: 0, y: 0, width: 980, height: 780, maximized: false } }));
  },
};

test("the narrow layout: filters in a drawer closed by Escape and the backdrop, the page still behind it", (t) =>
  withProgram(t, narrow, async ({ driver }) => {
    await waitFor(async () => (await driver.executeScript("return window.innerWidth")) < 1024, "a window narrower than the wide layout");
    assert.equal(await waitForCatalog(driver), "ready");
    await closeWelcome(driver);
    assert.equal(await attribute(driver, "[data-catalog-shell]", "data-catalog-shell"), "narrow");
    assert.equal(await all(driver, "[data-side-bar]"), 0);
    await screenshot(driver, "narrow");

    await css(driver, "[data-open-filters]").click();
    await waitFor(async () => (await all(driver, "[data-filter-drawer] [data-filter-panel]")) === 1, "the drawer");
    assert.equal(await driver.executeScript("return document.body.style.overflow"), "hidden");
    const width = await driver.executeScript("return document.querySelector('[data-filter-drawer] aside').getBoundingClientRect().width");
    assert.equal(Math.round(width), 340);
    await screenshot(driver, "narrow-drawer");
    await driver.actions().sendKeys("\uE00C").perform();
    await waitFor(async () => (await all(driver, "[data-filter-drawer]")) === 0, "Escape to close the drawer");
    assert.equal(await driver.executeScript("return document.body.style.overflow"), "");

    await css(driver, "[data-open-filters]").click();
    await waitFor(async () => (await all(driver, "[data-filter-drawer]")) === 1, "the drawer again");
    // The backdrop's right part, beside the drawer.
    await driver.actions().move({ x: 900, y: 400 }).click().perform();
    await waitFor(async () => (await all(driver, "[data-filter-drawer]")) === 0, "the backdrop to close the drawer");
  }));
