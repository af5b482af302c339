// The encrypted store and the installation records through the real program's bridge, with
// the key in the test's own Secret Service: values survive a restart, nothing readable lands
// in the database file, and the records' commands answer with their own texts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { storedKey, withProgram, writeSidecar } from "./lib/harness.mjs";

const SNAPSHOT = JSON.stringify({ company: { nome: "Acme Peças" }, products: Array.from({ length: 2000 }, (_, i) => ({ id: i, codigo: `ZX-${i}` })) });
// Each test's program is installed for Acme, with blanks the program must trim.
const acme = { prepare: (world) => writeSidecar(world, { displayName: " Acme Peças ", slug: " Acme " }) };

test("values are sealed in the company's database and survive a restart", (t) =>
  withProgram(t, acme, async (app) => {
    assert.deepEqual(await app.invoke("save_app_cache", { key: "products_acme", payload: SNAPSHOT }), { ok: true, value: null });
    assert.deepEqual(await app.invoke("get_app_cache", { key: "products_acme" }), { ok: true, value: SNAPSHOT });
    assert.deepEqual(await app.invoke("get_app_cache", { key: "never-saved" }), { ok: true, value: null });

    const database = join(app.world.appData, "com.zelvonet.acme", "zelvo.db");
    assert.ok(existsSync(database), "the store lives in the company's folder");
    const raw = readFileSync(database);
    assert.ok(raw.includes("v1:"), "values are stored in the version-1 form");
    assert.ok(!raw.includes("ZX-1999"), "no plain catalogue text in the file");
    assert.ok(await storedKey(app.world), "the key is in the test's own keyring");

    await app.restart();
    assert.deepEqual(await app.invoke("get_app_cache", { key: "products_acme" }), { ok: true, value: SNAPSHOT });
  }));

test("catalogue slot, deletion and profile recovery", (t) =>
  withProgram(t, acme, async (app) => {
    const invoke = app.invoke;
    assert.deepEqual(await invoke("has_catalog_list"), { ok: true, value: false });
    assert.deepEqual(await invoke("get_catalog_list"), { ok: true, value: null });
    await invoke("save_catalog_list", { payload: "[1,2,3]" });
    assert.deepEqual(await invoke("has_catalog_list"), { ok: true, value: true });
    assert.deepEqual(await invoke("get_catalog_list"), { ok: true, value: "[1,2,3]" });
    assert.deepEqual(await invoke("delete_app_cache", { key: "catalog_list" }), { ok: true, value: null });
    assert.deepEqual(await invoke("has_catalog_list"), { ok: true, value: false });

    await invoke("save_app_cache", { key: "company_acme", payload: JSON.stringify({ company: { nome: "  Acme Ltda ", slug: "acme" } }) });
    assert.deepEqual(await invoke("recover_install_profile_from_cache"), {
      ok: true,
      value: { slug: "acme", displayName: "Acme Ltda" },
    });
  }));

test("malformed calls are refused without touching the store", (t) =>
  withProgram(t, acme, async (app) => {
    await app.invoke("save_app_cache", { key: "products_acme", payload: SNAPSHOT });
    const missing = await app.invoke("get_app_cache", {});
    assert.equal(missing.ok, false);
    assert.match(missing.error, /key/);
    const wrongType = await app.invoke("save_app_cache", { key: "products_acme", payload: 5 });
    assert.equal(wrongType.ok, false);
    assert.match(wrongType.error, /payload/);
    assert.deepEqual(await app.invoke("get_app_cache", { key: "products_acme", extra: true }), { ok: true, value: SNAPSHOT });
  }));

test("installation records through their commands", (t) =>
  withProgram(t, acme, async (app) => {
    const { invoke, world } = app;
    assert.deepEqual(await invoke("read_install_sidecar_profile"), {
      ok: true,
      value: { slug: "Acme", displayName: "Acme Peças" },
    });
    const sidecar = join(world.installDir, "company-profile.json");
    const before = readFileSync(sidecar, "utf8");
    assert.deepEqual(await invoke("write_install_sidecar_profile", { slug: "acme", displayName: "   " }), {
      ok: false,
      error: "Perfil da empresa incompleto.",
    });
    assert.equal(readFileSync(sidecar, "utf8"), before);
    assert.deepEqual(await invoke("write_install_sidecar_profile", { slug: " acme ", displayName: "Acme Peças" }), { ok: true, value: null });
    assert.equal(readFileSync(sidecar, "utf8"), '{"slug":"acme","displayName":"Acme Peças"}');

    assert.deepEqual(await invoke("claim_update_target"), { ok: true, value: null });
    assert.equal(readFileSync(join(world.localAppData, "ZelvoNet", "active-install-dir.txt"), "utf8"), world.installDir);
    // The start-up hook wrote the two text files from the sidecar it read.
    assert.equal(readFileSync(join(world.installDir, "company-slug.txt"), "utf8"), "Acme");
    assert.equal(readFileSync(join(world.installDir, "company-display-name.txt"), "utf8"), "Acme Peças");
  }));
