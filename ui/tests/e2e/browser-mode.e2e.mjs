// The page in a plain browser (development mode without the host): it must start and render.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { servePage, launchBrowser } from "./lib/browser.mjs";
import { screenshotDir } from "./lib/harness.mjs";

let site;
let browser;

before(async () => {
  site = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test("the page starts in browser mode without host commands", async () => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${site.url}/produto/1`);
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
  assert.equal(await page.evaluate(() => "__ZELVO_IPC__" in window), false);
  assert.deepEqual(errors, []);
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, "browser-mode.png") });
  await page.close();
});
