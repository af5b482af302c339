// The plate lookup in the real program against the stand-in: the request leaves the page
// itself, the dialog shows the vehicle, applying it sets the application filters and names
// the vehicle under the top bar; an unknown plate shows the server's text; the welcome card
// applies at once; in English the plate buttons are gone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { closeWelcome, resultCount, settled, waitFor, waitForCatalog, withProgram, writeSidecar } from "./lib/harness.mjs";

const installed = {
  standIn: { products: 300 },
  prepare: (world) => writeSidecar(world, { slug: "rodaforte", displayName: "Roda Forte Autopeças" }),
};

const text = (driver, selector) =>
  driver.executeScript(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
const count = (driver) => settled(() => resultCount(driver), "the result count", { accept: (value) => value !== null });
const plateDialogInput = "[role=dialog] input[placeholder='ABC1D23']";

test("a plate found in the dialog filters by its vehicle; an unknown one shows the server's text", (t) =>
  withProgram(t, installed, async ({ driver, standIn }) => {
    assert.equal(await waitForCatalog(driver), "ready");
    await closeWelcome(driver);
    const all = await count(driver);

    await driver.findElement({ css: "[data-plate-button]" }).click();
    const input = await waitFor(() => driver.findElement({ css: plateDialogInput }), "the plate dialog");
    await input.sendKeys("nop-0000", Key.ENTER);
    await waitFor(async () => (await text(driver, "[role=dialog] [role=alert]")) !== null, "the lookup's error");
    const refused = await text(driver, "[role=dialog] [role=alert]");
    assert.ok(refused.trim().length > 0, "the server's message is shown");

    // Selected and typed over, one key at a time, as a user would.
    await input.sendKeys(Key.chord(Key.CONTROL, "a"));
    await input.sendKeys(Key.BACK_SPACE);
    await input.sendKeys("abc-1d23", Key.ENTER);
    await waitFor(async () => (await text(driver, "[data-testid=plate-vehicle]")) !== null, "the vehicle found");
    const fields = await text(driver, "[data-testid=plate-vehicle]");
    assert.match(fields, /Cilindrada\s*1\.6/);
    assert.match(fields, /Modelo\s*GOL/);
    const asked = (await standIn.requests()).filter((r) => r.path.startsWith("/api/plate/")).map((r) => r.path.split("/")[3]);
    assert.deepEqual(asked, ["NOP0000", "ABC1D23"]);

    await driver.findElement({ xpath: "//button[normalize-space()='Ver peças compatíveis']" }).click();
    await waitFor(async () => (await driver.executeScript("return document.querySelector(" + JSON.stringify(plateDialogInput) + ")")) === null, "the dialog to close");
    assert.match(await text(driver, "[data-testid=identified-vehicle]"), /VOLKSWAGEN GOL/);
    const narrowed = await count(driver);
    assert.ok(narrowed < all, `the vehicle's filters narrow the list (${narrowed} of ${all})`);

    // The logo leads home with everything reset, the vehicle too.
    await driver.findElement({ css: "a[aria-label='Ir para página inicial']" }).click();
    await waitFor(async () => (await text(driver, "[data-testid=identified-vehicle]")) === null, "the vehicle bar to go");
  }));

test("the welcome card applies a found plate at once; in English the plate buttons are gone", (t) =>
  withProgram(t, installed, async ({ driver }) => {
    assert.equal(await waitForCatalog(driver), "ready");
    const card = await waitFor(() => driver.findElement({ css: "[data-welcome-plate] input" }), "the plate card", 60000);
    await card.sendKeys("xyz9876", Key.ENTER);
    await waitFor(async () => (await driver.executeScript("return document.querySelector('[data-welcome-overlay]')")) === null, "the overlay to close");
    assert.match(await text(driver, "[data-testid=identified-vehicle]"), /CHEVROLET ONIX/);

    await driver.findElement({ css: "button[aria-label='English']" }).click();
    await waitFor(async () => (await driver.executeScript("return document.querySelectorAll('[data-plate-button]').length")) === 0, "the plate buttons to go");
    assert.equal(await text(driver, "[data-testid=identified-vehicle]"), null, "the vehicle bar is not shown in English");
  }));
