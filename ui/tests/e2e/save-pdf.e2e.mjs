// save_pdf in the real program: the page hands over PDF bytes, the real GTK save dialog opens
// over the window and is answered through the X server; what lands on disk is checked.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerSaveDialog, buildDir, cancelSaveDialog, closeWelcome, findSaveDialog, sleep, waitFor, waitForCatalog, withProgram, writeSidecar } from "./lib/harness.mjs";

const pdf = Buffer.from("%PDF-1.4\n% zelvo \xe7\xe3\n1 0 obj <<>> endobj\n%%EOF\n", "latin1");
let folder;

before(() => (folder = mkdtempSync(join(tmpdir(), "zelvo-save-pdf-"))));
after(() => rmSync(folder, { recursive: true, force: true }));

/** A folder nothing can be written into, even by root (immutable), undone by the returned function. */
function lockedFolder(name) {
  const path = join(folder, name);
  mkdirSync(path);
  if (process.getuid?.() === 0) {
    execFileSync("chattr", ["+i", path]);
    return { path, unlock: () => execFileSync("chattr", ["-i", path]) };
  }
  execFileSync("chmod", ["0555", path]);
  return { path, unlock: () => execFileSync("chmod", ["0755", path]) };
}

test("save_pdf writes the bytes where the dialog says, cancels quietly, and reports write errors", (t) =>
  withProgram(t, { standIn: false }, async (app) => {
    const args = { fileName: "acme-2025-03-07.pdf", base64: pdf.toString("base64") };

    // Saved: the bytes arrive unchanged under the chosen name.
    const target = join(folder, "catalogo.pdf");
    let pending = app.invoke("save_pdf", args);
    await answerSaveDialog(target);
    assert.deepEqual(await pending, { ok: true, value: true });
    assert.deepEqual(readFileSync(target), pdf);

    // Cancelled: false, nothing written.
    pending = app.invoke("save_pdf", { ...args, fileName: "cancelled.pdf" });
    await cancelSaveDialog();
    assert.deepEqual(await pending, { ok: true, value: false });
    assert.equal(existsSync(join(folder, "cancelled.pdf")), false);

    // Unwritable folder: the system's error text, and neither the PDF nor a temporary file.
    const locked = lockedFolder("locked");
    try {
      pending = app.invoke("save_pdf", args);
      await answerSaveDialog(join(locked.path, "catalogo.pdf"));
      const result = await pending;
      assert.equal(result.ok, false);
      assert.match(result.error, /^(Operation not permitted|Permission denied): .*locked\/catalogo\.pdf$/);
      assert.deepEqual(readdirSync(locked.path), []);
    } finally {
      locked.unlock();
    }

    // Malformed base64 fails at once with the decoder's text; no dialog opens.
    const bad = await app.invoke("save_pdf", { ...args, base64: "JVBERi0" });
    assert.equal(bad.ok, false);
    assert.match(bad.error, /^Invalid base64/);
    await sleep(500);
    assert.equal(await findSaveDialog(), null);
  }));

test("Exportar PDF on the home screen writes the listed products through the save dialog", (t) =>
  withProgram(
    t,
    { standIn: { products: 40 }, prepare: (world) => writeSidecar(world, { slug: "rodaforte", displayName: "Roda Forte Autopeças" }) },
    async ({ driver }) => {
      assert.equal(await waitForCatalog(driver), "ready");
      await closeWelcome(driver);
      const firstCode = await driver.executeScript("return document.querySelector('[data-card=grid] .text-cta')?.textContent");
      await driver.findElement({ css: "button[aria-label='Exportar produtos filtrados em PDF']" }).click();
      // The label counts up while the document is built, then the dialog opens at 92 %.
      const target = join(folder, "exported.pdf");
      await answerSaveDialog(target, { timeoutMs: 120000 });
      await waitFor(
        () => driver.executeScript("return document.querySelector('[data-pdf-export=idle]') !== null"),
        "the button back to its idle label",
      );
      assert.equal(readFileSync(target).subarray(0, 5).toString("latin1"), "%PDF-");
      const text = execFileSync("pdftotext", ["-layout", target, "-"], { encoding: "utf8" });
      assert.ok(text.includes(firstCode), `the first listed product ${firstCode} is in the PDF`);
      const info = execFileSync("pdfinfo", [target], { encoding: "utf8" });
      assert.match(info, /Page size:\s+595\.2\d? x 841\.8\d? pts \(A4\)/);
      const fonts = execFileSync("pdffonts", [target], { encoding: "utf8" });
      assert.match(fonts, /Roboto/);
      // The pictures, shrunk by this engine (in workers where it can): JPEGs of at most 300 pixels.
      const pictures = execFileSync("pdfimages", ["-list", target], { encoding: "utf8" })
        .trim()
        .split("\n")
        .slice(2)
        .map((line) => line.trim().split(/\s+/))
        .filter((columns) => columns[8] === "jpeg");
      assert.ok(pictures.length > 0, "the products' pictures are in the PDF");
      for (const columns of pictures) assert.ok(Math.max(Number(columns[3]), Number(columns[4])) <= 300, columns.join(" "));
      mkdirSync(join(buildDir, "screenshots"), { recursive: true });
      execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", target, join(buildDir, "screenshots", "exported-page")]);
    },
  ));
