// Browser-mode harness: the built page served over plain HTTP (history routes fall back to
// index.html) and opened in Debian's Chromium through playwright-core.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";
import { buildDir } from "./common.mjs";

const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".webp": "image/webp",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".ico": "image/x-icon",
};

/**
 * Serves a Vite build folder on 127.0.0.1; resolves { url, close, requests }. options.page
 * rewrites index.html as served; options.files adds files by path (benchmark probes).
 */
export async function servePage(distDir = join(buildDir, "ui-dist"), { page = (html) => html, files = {}, reports = {} } = {}) {
  const root = resolve(distDir);
  let requests = 0;
  const server = createServer(async (req, res) => {
    requests++;
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    // A path in `reports` takes the request's query text (a page telling the caller something).
    if (Object.hasOwn(reports, path)) {
      reports[path](new URL(req.url, "http://x").search.slice(1));
      res.writeHead(204).end();
      return;
    }
    if (Object.hasOwn(files, path)) {
      res.writeHead(200, { "Content-Type": MIME[extname(path)] ?? "application/octet-stream" }).end(files[path]);
      return;
    }
    let file = normalize(join(root, path));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = join(file, "index.html");
    } catch {
      // History routes get the page; missing files with an extension stay missing.
      if (extname(path)) {
        res.writeHead(404).end();
        return;
      }
      file = join(root, "index.html");
    }
    try {
      const body = file.endsWith("index.html") ? page(await readFile(file, "utf8")) : await readFile(file);
      res.writeHead(200, { "Content-Type": MIME[extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)), requests: () => requests };
}

/** Launches headless Chromium (Debian's) with the flags this closed network needs. */
export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}
