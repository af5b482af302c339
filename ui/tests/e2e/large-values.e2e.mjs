// A large stored value through the real window and the page's own `invoke`: kept compressed
// in the store ("v2:", nothing readable in the file), it crosses to the page as gzip bytes and
// comes back as the very text that was saved, characters outside Latin-1 included. A text
// too long for one request goes ahead of its call in parts.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { bundleEntry } from "../support/bundle-entry.mjs";
import { buildDir, repoRoot, withProgram, writeSidecar } from "./lib/harness.mjs";

let invokeBundle;
const acme = { prepare: (world) => writeSidecar(world, { displayName: "Acme Peças", slug: "acme" }) };

before(async () => {
  const file = await bundleEntry({ entry: resolve(repoRoot, "ui/src/host/invoke.ts"), name: "ZelvoInvoke",
    outDir: join(buildDir, "e2e-bundles"), fileName: "invoke.iife.js" });
  invokeBundle = file.text();
});

test("a large text is stored compressed and reaches the page whole", (t) =>
  withProgram(t, acme, async ({ driver, world }) => {
    await driver.executeScript("(0, eval)(arguments[0]);", invokeBundle);
    await driver.manage().setTimeouts({ script: 120000 });
    // Built in the page (a few megabytes never cross WebDriver); compared there too.
    const result = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const { invoke } = window.ZelvoInvoke;
      const products = Array.from({ length: 90000 }, (_, i) => ({
        id: 10001 + i, codigo: "ZX-" + i, titulo: "Pastilha de freio… nº " + i, anos: "2010/\\u200b2015", marca: "Bosch 🚗",
      }));
      const text = JSON.stringify({ company: { nome: "Acme Peças" }, products });
      (async () => {
        await invoke("save_app_cache", { key: "products_acme", payload: text });
        const back = await invoke("get_app_cache", { key: "products_acme" });
        const small = await invoke("get_app_cache", { key: "missing" });
        done({ length: text.length, same: back === text, small });
      })().catch((error) => done({ error: String(error) }));`);
    assert.equal(result.error, undefined);
    // Longer than one request carries: it goes ahead of the call in parts.
    assert.ok(result.length > 9_000_000, `a large text (${result.length} characters)`);
    assert.equal(result.same, true, "the text read back is the text saved");
    assert.equal(result.small, null);

    const database = readFileSync(join(world.appData, "com.zelvonet.acme", "zelvo.db"));
    assert.ok(database.includes("v2:"), "kept in the compressed form");
    assert.ok(!database.includes("Pastilha"), "nothing readable in the file");
    assert.ok(database.length < 4_000_000, `the file stays small (${database.length} bytes)`);
  }));

test("the test helper reads a compressed value too, and small values stay in the first form", (t) =>
  withProgram(t, acme, async ({ invoke }) => {
    const text = JSON.stringify(Array.from({ length: 20000 }, (_, i) => ({ id: i, titulo: `Peça ${i} …` })));
    assert.deepEqual(await invoke("save_app_cache", { key: "big", payload: text }), { ok: true, value: null });
    assert.deepEqual(await invoke("get_app_cache", { key: "big" }), { ok: true, value: text });
    assert.deepEqual(await invoke("save_app_cache", { key: "small", payload: "{\"a\":\"é\"}" }), { ok: true, value: null });
    assert.deepEqual(await invoke("get_app_cache", { key: "small" }), { ok: true, value: "{\"a\":\"é\"}" });
  }));
