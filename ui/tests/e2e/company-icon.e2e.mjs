// The company icon on the real program: refresh_company_icon turns a PNG into company-icon.ico
// beside the executable, puts it on the real X window, and renames the program's launcher in a
// temporary home folder to the company's display name.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { settled, waitFor, windowIdByTitle, withProgram } from "./lib/harness.mjs";

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

/** An RGBA PNG whose left half is `left` and right half `right` ([r, g, b, a]). */
function splitPng(width, height, left, right) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 4);
    for (let x = 0; x < width; x++) Buffer.from(x < width / 2 ? left : right).copy(row, 1 + x * 4);
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The window's _NET_WM_ICON as [{ width, height, argb: number[] }]; xprop reads only the first 250 kB unless told. */
function windowIcons(id) {
  let text;
  try {
    text = execFileSync("xprop", ["-len", String(16 << 20), "-id", id, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"], { encoding: "utf8", maxBuffer: 64 << 20 });
  } catch {
    return [];
  }
  const values = (text.split("=")[1] ?? "").split(",").map((v) => Number(v.trim())).filter((v) => Number.isFinite(v));
  const icons = [];
  for (let at = 0; at + 2 <= values.length; ) {
    const [width, height] = [values[at], values[at + 1]];
    if (!width || !height) break;
    const argb = values.slice(at + 2, at + 2 + width * height);
    // A reading cut short (the property read while it was being replaced) is no icon.
    if (argb.length < width * height) break;
    icons.push({ width, height, argb });
    at += 2 + width * height;
  }
  return icons;
}

function launcher(exec, name) {
  return `[Desktop Entry]\nType=Application\nName=${name}\nExec=${exec} %U\nIcon=zelvo\n`;
}

/** Launchers in the world's home (desktop and menu) and the two source pictures. */
function prepare(world) {
  const home = world.home;
  for (const dir of ["Desktop", ".local/share/applications"]) mkdirSync(join(home, dir), { recursive: true });
  writeFileSync(join(home, "Desktop", "ZelvoDesktop.desktop"), launcher(world.program, "ZelvoDesktop"));
  writeFileSync(join(home, ".local/share/applications", "Loja Antiga.desktop"), launcher(world.program, "Loja Antiga"));
  writeFileSync(join(world.root, "icon.png"), splitPng(300, 100, [220, 20, 20, 255], [20, 20, 220, 255]));
  writeFileSync(join(world.root, "other.png"), splitPng(64, 64, [0, 200, 0, 255], [0, 200, 0, 255]));
}

const options = {
  prepare,
  // The page applies the company's own icon from the stand-in's pictures, and the first ICO is
  // never replaced: with every picture refused, only the test's refresh makes one.
  standIn: { args: ["--fault", "media:status:404"] },
  // GTK finds its settings schemas here; no system launcher runs the world's program.
  env: { XDG_DATA_DIRS: "/usr/local/share:/usr/share" },
};

const refresh = (app) =>
  app.invoke("refresh_company_icon", { iconPath: join(app.world.root, "icon.png"), displayName: "  Roda Forte Autopeças " });

test("the generated company icon is on the real window", (t) =>
  withProgram(t, options, async (app) => {
    const { world } = app;
    const title = `company-icon-e2e-${process.pid}`;
    assert.deepEqual(await app.invoke("plugin:window|set_title", { title }), { ok: true, value: null });
    const id = await waitFor(() => windowIdByTitle(title), "the program's window");

    assert.deepEqual(await refresh(app), { ok: true, value: null });

    const ico = readFileSync(join(world.installDir, "company-icon.ico"));
    assert.equal(ico.readUInt16LE(4), 7, "seven images");
    const sizes = Array.from({ length: 7 }, (_, i) => ico[6 + i * 16] || 256);
    assert.deepEqual(sizes, [16, 24, 32, 48, 64, 128, 256]);
    assert.equal(readFileSync(join(world.installDir, "company-display-name.txt"), "utf8"), "Roda Forte Autopeças");

    // The icon reaches the X property a moment after the command answers: wait until two
    // readings agree.
    const icons = await settled(() => windowIcons(id), "the window icon", { accept: (found) => found.length > 0 });
    const largest = icons.reduce((a, b) => (b.width * b.height > a.width * a.height ? b : a));
    assert.ok(largest.width >= 48, `icon sizes on the window: ${icons.map((i) => `${i.width}×${i.height}`).join(", ")}`);
    assert.equal(largest.width, largest.height, "square, stretched from 300 × 100");
    const at = (x, y) => largest.argb[y * largest.width + x] >>> 0;
    const middle = Math.floor(largest.height / 2);
    assert.equal(at(2, middle).toString(16), "ffdc1414", "left edge keeps the source's left colour");
    assert.equal(at(largest.width - 3, middle).toString(16), "ff1414dc", "right edge keeps the source's right colour");

    // A later image does not replace the first ICO.
    const first = readFileSync(join(world.installDir, "company-icon.ico"));
    assert.deepEqual(await app.invoke("refresh_company_icon", { iconPath: join(world.root, "other.png") }), { ok: true, value: null });
    assert.ok(readFileSync(join(world.installDir, "company-icon.ico")).equals(first));
    const served = (await app.standIn.requests()).filter((r) => r.path.startsWith("/media/") && r.status === 200);
    assert.deepEqual(served, [], "the page got no picture of its own to make an icon from");
  }));

test("the launcher named after the program takes the display name and the icon", (t) =>
  withProgram(t, options, async (app) => {
    const { world } = app;
    const home = world.home;
    assert.deepEqual(await refresh(app), { ok: true, value: null });
    const renamed = join(home, "Desktop", "Roda Forte Autopeças.desktop");
    await waitFor(() => existsSync(renamed) && readFileSync(renamed, "utf8").includes("Name=Roda Forte Autopeças\n"), "the renamed launcher");
    assert.ok(!existsSync(join(home, "Desktop", "ZelvoDesktop.desktop")));
    const text = readFileSync(renamed, "utf8");
    assert.match(text, new RegExp(`\\nIcon=${join(world.installDir, "company-icon.ico").replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\n`));

    // A launcher that already carries another name keeps it and gets the icon.
    const other = join(home, ".local/share/applications", "Loja Antiga.desktop");
    await waitFor(() => readFileSync(other, "utf8").includes("company-icon.ico"), "the icon on the other launcher");
    assert.match(readFileSync(other, "utf8"), /\nName=Loja Antiga\n/);
  }));
