// The helper that answers the real GTK save dialog under Xvfb. Until the PDF export's own
// command opens it, a small GTK program opens the same kind of dialog (see support/), and the
// helper must save to a typed path and cancel with Escape through the X server.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { answerSaveDialog, buildDir, cancelSaveDialog } from "./lib/harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const probe = join(buildDir, "e2e-support", "save-dialog-probe");
let folder;

before(() => {
  mkdirSync(dirname(probe), { recursive: true });
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "gtk+-3.0"], { encoding: "utf8" }).trim().split(/\s+/);
  execFileSync("cc", ["-o", probe, join(here, "support", "save-dialog-probe.c"), ...flags]);
  folder = mkdtempSync(join(tmpdir(), "zelvo-save-dialog-"));
});

after(() => rmSync(folder, { recursive: true, force: true }));

/** Starts the probe; resolves with what it printed once it has ended. */
function openDialog() {
  const child = spawn(probe, ["catalogo-rodaforte.pdf"], {
    env: { ...process.env, NO_AT_BRIDGE: "1", GSETTINGS_BACKEND: "memory" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  return new Promise((done) => child.on("exit", (code) => done({ code, out: out.trim() })));
}

test("a typed path and Enter save, Escape cancels", async () => {
  const target = join(folder, "export", "catalogo.pdf");
  mkdirSync(dirname(target));
  const saved = openDialog();
  await answerSaveDialog(target);
  assert.deepEqual(await saved, { code: 0, out: `saved ${target}` });

  const cancelled = openDialog();
  await cancelSaveDialog();
  assert.deepEqual(await cancelled, { code: 0, out: "cancelled" });
});
