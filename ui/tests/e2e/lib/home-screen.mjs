// What the home screen shows, read the way a user would see it, for the tests that drive it.
import { waitFor } from "./common.mjs";

/** Closes the welcome overlay with its "see all products" card, once it is there. */
export async function closeWelcome(driver) {
  const card = await waitFor(async () => (await driver.findElements({ css: "[data-welcome-view-all]" }))[0], "the welcome overlay", 60000);
  await card.click();
  await waitFor(async () => (await driver.findElements({ css: "[data-welcome-overlay]" })).length === 0, "the welcome overlay to close");
}

/**
 * The tool bar's result count, or null while the listing is not shown or a search is still
 * pending (the list shown until then is the one before it).
 */
export async function resultCount(driver) {
  const value = await driver.executeScript(
    "return document.querySelector('[data-search-pending]') ? null : document.querySelector('[data-result-count]')?.getAttribute('data-result-count') ?? null",
  );
  return value === null ? null : Number(value);
}

/** The sync progress bar as [status, percent, label]; ["idle", 0, ""] while it is hidden. */
export const SYNC_BAR_SCRIPT = `(() => {
  const bar = document.querySelector('[role=progressbar][data-sync-status]');
  return bar ? [bar.getAttribute('data-sync-status'), Number(bar.getAttribute('aria-valuenow')), bar.getAttribute('aria-label')] : ['idle', 0, ''];
})()`;

export const syncBar = (driver) => driver.executeScript(`return ${SYNC_BAR_SCRIPT}`);

/** "online" while the top bar offers the catalogue reload (shown only online), else "offline". */
export const reloadOffered = (driver) =>
  driver.executeScript("return document.querySelector('[data-top-bar]') ? (document.querySelector('[data-reload-catalog]') ? 'online' : 'offline') : null");

/**
 * Waits (a little) until the pictures that have loaded are decoded and painted. Lazy pictures
 * out of view never load, so only loaded ones are waited for.
 */
export async function picturesPainted(driver) {
  await driver.executeAsyncScript(`const done = arguments[0];
    const decoded = Promise.all([...document.images].filter((img) => img.complete).map((img) => img.decode().catch(() => null)));
    Promise.race([decoded, new Promise((r) => setTimeout(r, 2000))])
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`);
}

/**
 * Clicks the first element matching `selector` once it has a box. Cards out of view are
 * skipped by layout (`content-visibility: auto`) until the page's next rendering, so what a
 * card holds may have no box for a moment after the card appears, and WebDriver refuses to
 * click it.
 */
export async function clickLaidOut(driver, selector) {
  await waitFor(
    () => driver.executeScript(`const box = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect(); return !!box && box.width > 0 && box.height > 0;`),
    `${selector} laid out`,
  );
  await driver.findElement({ css: selector }).click();
}
