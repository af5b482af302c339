// The stand-in catalogue server for one test: build/bin/catalog-server on a port it picks
// itself (never scripts/run's 8787), its control routes, and its request log, which tells
// what the program asked for (or that it asked for nothing).
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { catalogServerPath, repoRoot, sleep } from "./common.mjs";

const settings = JSON.parse(readFileSync(join(repoRoot, "config", "build-settings.json"), "utf8"));

/** The build setting's address with its origin replaced by the stand-in's. */
function rebase(address, origin) {
  const url = new URL(address);
  return `${origin}${url.pathname}${url.search}`.replace(/\/$/, "");
}

/**
 * Starts the stand-in. options.products: the first company's catalogue size; options.args:
 * further command-line options (faults from the start, for example); options.tls: a file to
 * write the certificate of an https listener to, whose feed the program's updater then reads
 * (the program trusts that certificate through ZELVO_AUTOMATION_CA_FILE, see updaterEnv()).
 */
export async function startStandIn(options = {}) {
  const args = ["--port", "0", ...(options.products ? ["--products", String(options.products)] : []), ...(options.args ?? [])];
  if (options.tls) args.push("--tls-port", "0", "--tls-cert-out", options.tls);
  let httpsOrigin = null;
  const child = spawn(catalogServerPath, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  let log = [];
  let pending = "";
  const origin = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`catalog-server did not start: ${output}`)), 15000);
    child.stdout.on("data", (chunk) => {
      pending += chunk;
      const lines = pending.split("\n");
      pending = lines.pop();
      for (const line of lines) {
        output += `${line}\n`;
        const listening = line.match(/^catalog-server: listening on (http:\/\/\S+) /);
        if (listening) {
          clearTimeout(timer);
          done(listening[1]);
        }
        const https = line.match(/^catalog-server: https on (https:\/\/\S+) /);
        if (https) httpsOrigin = https[1];
        const request = line.match(/^([A-Z]+) (\S+) (\d{3}) (\d+) ms$/);
        if (request) log.push({ method: request[1], path: request[2], status: Number(request[3]) });
      }
    });
    child.stderr.on("data", (chunk) => (output += chunk));
    child.once("exit", (code) => {
      clearTimeout(timer);
      fail(new Error(`catalog-server ended (${code}): ${output}`));
    });
  });

  if (options.tls) {
    for (let waited = 0; !httpsOrigin && waited < 5000; waited += 20) await sleep(20);
    if (!httpsOrigin) throw new Error(`catalog-server announced no https listener: ${output}`);
  }

  const control = async (method, path, body) => {
    const response = await fetch(`${origin}/__control${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`stand-in ${method} ${path}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };

  let running = true;
  const standIn = {
    origin,
    apiBase: rebase(settings.apiBase, origin),
    apiToken: settings.apiToken,
    /** What the program is pointed at (see the host's automation settings). */
    settingsOverride: () => ({
      apiBase: rebase(settings.apiBase, origin),
      webBase: rebase(settings.webBase, origin),
      updateFeedUrl: rebase(settings.updateFeedUrl, httpsOrigin ?? origin),
    }),
    httpsOrigin,
    /** The updater's environment for this stand-in: its certificate as the only trusted one. */
    updaterEnv: () => (options.tls ? { ZELVO_AUTOMATION_CA_FILE: options.tls } : {}),
    /** Feed modes: newer, legacy, current, bad-signature, flat, no-platform, missing. */
    setFeed: (mode, version) => control("POST", "/feed", version ? { mode, version } : { mode }),
    state: () => control("GET", "/state"),
    /** Injects a fault: { route, mode, status, delayMs, times }. */
    fault: (fault) => control("POST", "/fault", fault),
    replaceCatalog: (slug, catalogue) => control("POST", `/catalog/${slug}`, catalogue),
    setCompany: (slug, members) => control("POST", `/company/${slug}`, members),
    /** Raises the company's catalogue version by one, as the server does when it publishes a new catalogue. */
    async bumpVersion(slug) {
      const { companies } = await control("GET", "/state");
      const company = (Array.isArray(companies) ? companies : Object.values(companies)).find((c) => c.slug === slug);
      if (!company) throw new Error(`no company ${slug} at the stand-in`);
      const next = Number(String(company.versao).trim()) + 1;
      await control("POST", `/company/${slug}`, { versao: next });
      return next;
    },
    reset: () => control("POST", "/reset"),
    /**
     * Requests the program made (control requests left out): [{ method, path, status }].
     * The server logs a request once it has answered it, so let answers in flight land first.
     */
    async requests() {
      await sleep(50);
      return log.filter((entry) => !entry.path.startsWith("/__control"));
    },
    clearRequests() {
      log = [];
    },
    get running() {
      return running;
    },
    async stop() {
      if (!running) return;
      running = false;
      const exited = new Promise((done) => child.once("exit", (code, signal) => done({ code, signal })));
      child.kill("SIGTERM");
      const { code, signal } = await exited;
      if (code !== 0) throw new Error(`catalog-server ended badly (${code ?? signal}): ${output.slice(-2000)}`);
    },
  };
  return standIn;
}
