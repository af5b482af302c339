// The page's start-up in the real window: the installation's display name as window
// title, the failure page when no profile can be found, and language and theme switching.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { buildDir, closeWelcome, waitForCatalog, repoRoot, saveScreenshot, topLevelWindowTitles, waitFor, waitForApp, withProgram, writeSidecar } from "./lib/harness.mjs";

const PROFILE = { slug: "acme-e2e", displayName: "Acme Peças E2E" };
const NOT_FOUND = "Perfil de instalação não encontrado. Reinstale o aplicativo pelo instalador da sua empresa.";

// Blanks around both members: the program must use and store the trimmed pair.
const installed = { prepare: (world) => writeSidecar(world, { slug: `  ${PROFILE.slug} `, displayName: ` ${PROFILE.displayName}  ` }) };
// A company the stand-in serves, so the home screen with its controls is shown.
const catalogued = { prepare: (world) => writeSidecar(world, { slug: "rodaforte", displayName: "Roda Forte Autopeças" }) };

describe("installed with a profile beside the program", () => {
  test("the window takes the company's display name and the profile is stored trimmed", (t) =>
    withProgram(t, installed, async (app) => {
      await waitFor(() => topLevelWindowTitles().includes(PROFILE.displayName), "the display name as window title");
      assert.deepEqual(await app.invoke("get_app_cache", { key: "install_profile" }), { ok: true, value: JSON.stringify(PROFILE) });
      await saveScreenshot(app.driver, "ui-core-started");
    }));

  test("switching language changes texts, the page language and the stored choice", (t) =>
    withProgram(t, catalogued, async ({ driver }) => {
      const label = () => driver.executeScript("return document.querySelector('[data-tool-bar] [role=group]')?.getAttribute('aria-label')");
      assert.equal(await waitForCatalog(driver), "ready");
      await closeWelcome(driver);
      assert.equal(await label(), "Tamanho da fonte");
      for (const [code, lang, text] of [
        ["en", "en", "Font size"],
        ["es", "es", "Tamaño de la fuente"],
      ]) {
        await driver.findElement({ css: `[data-locale="${code}"]` }).click();
        await waitFor(async () => (await label()) === text, `the ${code} texts`);
        assert.equal(await driver.executeScript("return document.documentElement.lang"), lang);
        assert.equal(await driver.executeScript("return localStorage.getItem('zelvo-desktop-locale')"), code);
        const pressed = await driver.findElement({ css: `[data-locale="${code}"]` }).getAttribute("aria-pressed");
        assert.equal(pressed, "true");
      }
      // The choice outlives a reload.
      await driver.navigate().refresh();
      assert.equal(await waitForApp(driver), "ready");
      // The tool bar comes back once the stored catalogue is read again.
      assert.equal(await waitForCatalog(driver), "ready");
      await waitFor(async () => (await label()) !== null, "the tool bar after the reload");
      assert.equal(await label(), "Tamaño de la fuente");
    }));

  test("switching theme repaints the page with the dark palette and back", (t) =>
    withProgram(t, catalogued, async ({ driver }) => {
      const colours = () =>
        driver.executeScript(`const root = getComputedStyle(document.documentElement);
          return [document.documentElement.classList.contains("dark"), root.getPropertyValue("--color-page").trim(),
                  getComputedStyle(document.body).backgroundColor, localStorage.getItem("zelvo-desktop-theme")];`);
      assert.equal(await waitForCatalog(driver), "ready");
      await closeWelcome(driver);
      const [darkBefore] = await colours();
      assert.equal(darkBefore, false);
      await driver.findElement({ css: "[data-theme-toggle]" }).click();
      await waitFor(async () => (await colours())[0] === true, "the dark theme");
      assert.deepEqual((await colours()).slice(1), ["#161616", "rgb(22, 22, 22)", "dark"]);
      await saveScreenshot(driver, "ui-core-dark");
      await driver.findElement({ css: "[data-theme-toggle]" }).click();
      await waitFor(async () => (await colours())[0] === false, "the light theme");
      assert.deepEqual((await colours()).slice(1), ["#f5f5f5", "rgb(245, 245, 245)", "light"]);
    }));

  test("the context menu never opens and Escape leaves the product page", (t) =>
    withProgram(t, installed, async ({ driver }) => {
      await driver.executeScript(`window.__menuCancelled = null;
        window.addEventListener("contextmenu", (e) => { window.__menuCancelled = e.defaultPrevented; });`);
      await driver.actions().contextClick(driver.findElement({ css: "#root" })).perform();
      await waitFor(async () => (await driver.executeScript("return window.__menuCancelled")) === true, "the context menu to be cancelled");

      await driver.get("app://localhost/produto/5");
      assert.equal(await waitForApp(driver), "ready");
      // Keys go to the document itself, whatever the screen shows where a click would land.
      await driver.executeScript("document.activeElement?.blur(); window.focus();");
      await driver.actions().sendKeys("\uE00C").perform();
      await waitFor(async () => (await driver.getCurrentUrl()) === "app://localhost/", "Escape to lead home");
    }));
});

/** Serves a page folder over HTTP, index.html for every path without an extension. */
async function servePage(root) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png", ".woff2": "font/woff2", ".woff": "font/woff" };
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root) || !extname(path)) file = join(root, "index.html");
    try {
      res.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" }).end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

// Only a development build loads its page from another server (ZELVO_DEV_URL); the embedded
// page carries the build's default profile, so a release build cannot show this path.
const developmentBuild = (() => {
  try {
    return /^ZELVO_DEV_BUILD:BOOL=(ON|TRUE|1)$/m.test(readFileSync(join(buildDir, "CMakeCache.txt"), "utf8"));
  } catch {
    return false;
  }
})();

describe("a build without a default profile, installed without one", { skip: !developmentBuild && "needs a development build (-DZELVO_DEV_BUILD=ON)" }, () => {
  let page;
  let pageDir;

  before(async () => {
    // The page built with an empty default profile, loaded by the program from a local server.
    pageDir = mkdtempSync(join(tmpdir(), "zelvo-ui-core-page-"));
    const settings = JSON.parse(readFileSync(join(repoRoot, "config", "build-settings.json"), "utf8"));
    settings.defaultProfile = { slug: "", displayName: "" };
    const settingsFile = join(pageDir, "settings.json");
    writeFileSync(settingsFile, JSON.stringify(settings));
    execFileSync("npx", ["vite", "build", "--outDir", join(pageDir, "dist"), "--emptyOutDir", "--logLevel", "warn"], {
      cwd: join(repoRoot, "ui"),
      env: { ...process.env, ZELVO_BUILD_SETTINGS: settingsFile },
      stdio: "inherit",
    });
    page = await servePage(join(pageDir, "dist"));
  });

  after(async () => {
    await page?.close();
    if (pageDir) rmSync(pageDir, { recursive: true, force: true });
  });

  test("start-up ends on the failure page with the not-found message", (t) =>
    withProgram(t, { env: { ZELVO_DEV_URL: page.url }, ready: false }, async ({ driver }) => {
      assert.equal(await waitForApp(driver), "failed");
      const shown = await driver.executeScript(`const block = document.body.firstElementChild;
        return document.body.childElementCount === 1 && block.id !== "root" ? [block.textContent, getComputedStyle(block).color] : null;`);
      assert.deepEqual(shown, [NOT_FOUND, "rgb(185, 28, 28)"]);
      // Let the replaced body paint before the picture is taken.
      await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
      await saveScreenshot(driver, "ui-core-no-profile");
    }));
});
