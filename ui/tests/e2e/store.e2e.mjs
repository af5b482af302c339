// The encrypted store and the installation records through the real program's bridge, with
// the key in the session's real Secret Service: values survive a restart, nothing readable
// lands in the database file, and the records' commands answer with their own texts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { installProgram, invokeInPage, launchProgram, makeSandbox, removeSandbox, waitForPage } from "./lib/harness.mjs";

let sandbox;
let app;

const SNAPSHOT = JSON.stringify({ company: { nome: "Acme Peças" }, products: Array.from({ length: 2000 }, (_, i) => ({ id: i, codigo: `ZX-${i}` })) });

async function start() {
  app = await launchProgram({ sandbox, program: sandbox.program });
  await waitForPage(app.driver);
  return app.driver;
}

before(async () => {
  sandbox = makeSandbox("store");
  installProgram(sandbox);
  writeFileSync(join(sandbox.installDir, "company-profile.json"), JSON.stringify({ displayName: " Acme Peças ", slug: " Acme " }));
});

after(async () => {
  await app?.stop();
  if (sandbox) removeSandbox(sandbox);
});

test("values are sealed in the company's database and survive a restart", async () => {
  let driver = await start();
  assert.deepEqual(await invokeInPage(driver, "save_app_cache", { key: "products_acme", payload: SNAPSHOT }), { ok: true, value: null });
  assert.deepEqual(await invokeInPage(driver, "get_app_cache", { key: "products_acme" }), { ok: true, value: SNAPSHOT });
  assert.deepEqual(await invokeInPage(driver, "get_app_cache", { key: "never-saved" }), { ok: true, value: null });

  const database = join(sandbox.appData, "com.zelvonet.acme", "zelvo.db");
  assert.ok(existsSync(database), "the store lives in the company's folder");
  const raw = readFileSync(database);
  assert.ok(raw.includes("v1:"), "values are stored in the version-1 form");
  assert.ok(!raw.includes("ZX-1999"), "no plain catalogue text in the file");

  await app.stop();
  app = null;
  driver = await start();
  assert.deepEqual(await invokeInPage(driver, "get_app_cache", { key: "products_acme" }), { ok: true, value: SNAPSHOT });
});

test("catalogue slot, deletion and profile recovery", async () => {
  const { driver } = app;
  assert.deepEqual(await invokeInPage(driver, "has_catalog_list"), { ok: true, value: false });
  assert.deepEqual(await invokeInPage(driver, "get_catalog_list"), { ok: true, value: null });
  await invokeInPage(driver, "save_catalog_list", { payload: "[1,2,3]" });
  assert.deepEqual(await invokeInPage(driver, "has_catalog_list"), { ok: true, value: true });
  assert.deepEqual(await invokeInPage(driver, "get_catalog_list"), { ok: true, value: "[1,2,3]" });
  assert.deepEqual(await invokeInPage(driver, "delete_app_cache", { key: "catalog_list" }), { ok: true, value: null });
  assert.deepEqual(await invokeInPage(driver, "has_catalog_list"), { ok: true, value: false });

  await invokeInPage(driver, "save_app_cache", { key: "company_acme", payload: JSON.stringify({ company: { nome: "  Acme Ltda ", slug: "acme" } }) });
  assert.deepEqual(await invokeInPage(driver, "recover_install_profile_from_cache"), {
    ok: true,
    value: { slug: "acme", displayName: "Acme Ltda" },
  });
});

test("malformed calls are refused without touching the store", async () => {
  const { driver } = app;
  const missing = await invokeInPage(driver, "get_app_cache", {});
  assert.equal(missing.ok, false);
  assert.match(missing.error, /key/);
  const wrongType = await invokeInPage(driver, "save_app_cache", { key: "products_acme", payload: 5 });
  assert.equal(wrongType.ok, false);
  assert.match(wrongType.error, /payload/);
  assert.deepEqual(await invokeInPage(driver, "get_app_cache", { key: "products_acme", extra: true }), { ok: true, value: SNAPSHOT });
});

test("installation records through their commands", async () => {
  const { driver } = app;
  assert.deepEqual(await invokeInPage(driver, "read_install_sidecar_profile"), {
    ok: true,
    value: { slug: "Acme", displayName: "Acme Peças" },
  });
  const sidecar = join(sandbox.installDir, "company-profile.json");
  const before = readFileSync(sidecar, "utf8");
  assert.deepEqual(await invokeInPage(driver, "write_install_sidecar_profile", { slug: "acme", displayName: "   " }), {
    ok: false,
    error: "Perfil da empresa incompleto.",
  });
  assert.equal(readFileSync(sidecar, "utf8"), before);
  assert.deepEqual(await invokeInPage(driver, "write_install_sidecar_profile", { slug: " acme ", displayName: "Acme Peças" }), { ok: true, value: null });
  assert.equal(readFileSync(sidecar, "utf8"), '{"slug":"acme","displayName":"Acme Peças"}');

  assert.deepEqual(await invokeInPage(driver, "claim_update_target"), { ok: true, value: null });
  assert.equal(readFileSync(join(sandbox.localAppData, "ZelvoNet", "active-install-dir.txt"), "utf8"), sandbox.installDir);
  // The start-up hook wrote the two text files from the sidecar it read.
  assert.equal(readFileSync(join(sandbox.installDir, "company-slug.txt"), "utf8"), "Acme");
  assert.equal(readFileSync(join(sandbox.installDir, "company-display-name.txt"), "utf8"), "Acme Peças");
});
