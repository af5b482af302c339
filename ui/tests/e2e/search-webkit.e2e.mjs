// The search engine's orders that depend on collation (title: pt-BR, accents and case as
// secondary differences; code: digit runs compared as numbers) checked inside the program's
// own web engine, whose ICU is not Node's.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { buildDir, withProgram } from "./lib/harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(buildDir, "e2e-support");
let bundle;

const TITLES = ["Óleo de motor", "oleo cambio", "Ábaco", "abacate", "Éter", "eixo", "Zebra", "árvore", "Arruela", "Ação", "acabamento", "Çapa", "casa"];
const CODES = ["X10", "X9", "x2", "X-1", "X01", "X100", "AB-3", "ab-20", "10", "9", "Z10", "Z11", "Z12"];
const PRODUCTS = TITLES.map((titulo, i) => ({ id: i + 1, titulo, codigo: CODES[i] }));

before(async () => {
  await build({
    configFile: false,
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: false,
      minify: false,
      lib: { entry: join(here, "support", "sort-orders.ts"), name: "ZelvoSortOrders", formats: ["iife"], fileName: () => "sort-orders.js" },
    },
  });
  bundle = readFileSync(join(outDir, "sort-orders.js"), "utf8");
});

test("title and code orders in the program's own engine", (t) =>
  withProgram(t, async ({ driver }) => {
    // Indirect eval defines the bundle's global, as a script tag would.
    await driver.executeScript("(0, eval)(arguments[0]);", bundle);
    const orders = await driver.executeScript("return ZelvoSortOrders.sortOrders(arguments[0]);", PRODUCTS);
    const titleOf = (id) => TITLES[id - 1];
    const codeOf = (id) => CODES[id - 1];
    assert.deepEqual(orders.title.map(titleOf), [
      "abacate", "Ábaco", "acabamento", "Ação", "Arruela", "árvore", "Çapa", "casa", "eixo", "Éter", "oleo cambio", "Óleo de motor", "Zebra",
    ]);
    assert.deepEqual(orders.code.map(codeOf), ["9", "10", "AB-3", "ab-20", "X-1", "X01", "x2", "X9", "X10", "X100", "Z10", "Z11", "Z12"]);
  }));
