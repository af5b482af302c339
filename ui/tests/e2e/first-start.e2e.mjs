// A first start of an installation without company-profile.json, against the stand-in, and
// what the page knows of the network: the server probed, an error answer still counting as
// reachable, a stopped server as offline, and forced offline mode asking the server nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { reloadOffered, settled, sleep, waitForApp, waitForCatalog, withProgram } from "./lib/harness.mjs";

const DEFAULT_PROFILE = { slug: "rodaforte", displayName: "Roda Forte Autopeças" };
const COMPANY_PROBE = "/api/companies//list/";

/** What the page shows of the network once its checks are over: the reload is offered only online. */
async function networkState(driver) {
  await waitForCatalog(driver);
  return settled(() => reloadOffered(driver), "the network state", {
    accept: (state) => state === "online" || state === "offline",
    quietMs: 1500,
  });
}

test("the first start keeps its catalogue for the next start, also offline", (t) =>
  withProgram(t, { standIn: { products: 120 } }, async (app) => {
    const { world, standIn } = app;
    assert.equal(await networkState(app.driver), "online");
    assert.equal(await waitForCatalog(app.driver), "ready");
    // The page took the build's default and wrote it beside the program; the host opened
    // that company's store already, not the identifier's own.
    assert.equal(readFileSync(join(world.installDir, "company-profile.json"), "utf8"), JSON.stringify(DEFAULT_PROFILE));
    assert.ok(existsSync(join(world.appData, "com.zelvonet.rodaforte", "zelvo.db")));
    assert.ok(!existsSync(join(world.appData, "com.zelvonet.desktop", "zelvo.db")), "no store in the identifier's folder");
    // The catalogue as stored: its company and products (pictures may still be filling in).
    const catalogue = async () => {
      const stored = JSON.parse((await app.invoke("get_app_cache", { key: "products_rodaforte" })).value);
      return { company: stored.company.id, products: stored.products.map((product) => product.id) };
    };
    const first = await catalogue();
    assert.equal(first.products.length, 120);

    await app.stop();
    await standIn.stop();
    await app.start();
    assert.equal(await networkState(app.driver), "offline");
    assert.equal(await waitForCatalog(app.driver), "ready");
    assert.deepEqual(await catalogue(), first);
    assert.deepEqual(await app.invoke("get_app_cache", { key: "install_profile" }), { ok: true, value: JSON.stringify(DEFAULT_PROFILE) });
  }));

test("the page probes the stand-in; an error answer still counts as reachable", (t) =>
  withProgram(t, async (app) => {
    const { driver, standIn } = app;
    assert.equal(await networkState(driver), "online");
    const first = await standIn.requests();
    assert.ok(first.some((r) => r.method === "GET" && r.path.startsWith(COMPANY_PROBE) && r.status === 200), JSON.stringify(first));

    await standIn.fault({ route: "companies", mode: "status", status: 500 });
    standIn.clearRequests();
    await driver.navigate().refresh();
    await waitForApp(driver);
    assert.equal(await networkState(driver), "online");
    const probes = await standIn.requests();
    assert.ok(probes.some((r) => r.path.startsWith(COMPANY_PROBE) && r.status === 500), JSON.stringify(probes));
    // The first probe answered, so the API root was never asked.
    assert.ok(!probes.some((r) => r.path === "/api/" || r.path === "/api"), JSON.stringify(probes));
  }));

test("forced offline mode asks the server nothing", (t) =>
  withProgram(t, async (app) => {
    const { driver, standIn } = app;
    assert.equal(await networkState(driver), "online");
    await driver.executeScript(`localStorage.setItem("offline_mode_${DEFAULT_PROFILE.slug}", "1")`);
    // A new start, so nothing the first one still had under way reaches the server later.
    await app.stop();
    standIn.clearRequests();
    await app.start();
    assert.equal(await networkState(app.driver), "offline");
    await waitForCatalog(app.driver);
    // The mount-time checks would have gone out by now.
    await sleep(1500);
    assert.deepEqual(await standIn.requests(), []);
  }));
