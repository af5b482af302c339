// End-to-end harness: runs the real program under WebKitWebDriver and drives its window.
// The caller is expected to run inside scripts/with-desktop-session (Xvfb, D-Bus, keyring).
import { spawn } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder } from "selenium-webdriver";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../../../..");
export const buildDir = resolve(repoRoot, process.env.ZELVO_BUILD_DIR ?? "build");
export const programPath = join(buildDir, "bin", "ZelvoDesktop");
export const screenshotDir = join(buildDir, "e2e-screenshots");

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function waitFor(check, what, timeoutMs = 20000, intervalMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
}

/**
 * A private per-user world for one program start: roaming and local data folders (what
 * %APPDATA% / %LOCALAPPDATA% are on Windows) and an installation folder holding a copy
 * (symlink) of the program, so files beside the executable belong to this test only.
 */
export function makeSandbox(name = "e2e") {
  const root = mkdtempSync(join(tmpdir(), `zelvo-${name}-`));
  const sandbox = {
    root,
    appData: join(root, "roaming"),
    localAppData: join(root, "local"),
    installDir: join(root, "install"),
    cacheHome: join(root, "cache"),
  };
  for (const dir of [sandbox.appData, sandbox.localAppData, sandbox.installDir, sandbox.cacheHome])
    mkdirSync(dir, { recursive: true });
  sandbox.program = join(sandbox.installDir, "ZelvoDesktop");
  return sandbox;
}

/** Copies the built program into the sandbox's installation folder (files beside it are per test). */
export function installProgram(sandbox) {
  copyFileSync(programPath, sandbox.program);
  chmodSync(sandbox.program, 0o755);
  return sandbox.program;
}

export function removeSandbox(sandbox) {
  // The program's web processes may still be writing their caches for a moment after it ends.
  rmSync(sandbox.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

/**
 * Starts WebKitWebDriver and, through it, the program. Returns { driver, stop }.
 * options: sandbox (folders), program (path; default: the sandbox's own copy), env (extra variables),
 * args (extra program arguments).
 */
export async function launchProgram(options = {}) {
  const sandbox = options.sandbox ?? makeSandbox();
  // Each sandbox runs its own copy of the program: files the program and the page write beside
  // the executable (company profile, slug, icon) must not leak between tests.
  const program = options.program ?? (existsSync(sandbox.program) ? sandbox.program : installProgram(sandbox));
  if (!existsSync(program)) throw new Error(`program not built: ${program}`);
  const port = await freePort();
  const env = {
    ...process.env,
    APPDATA: sandbox.appData,
    LOCALAPPDATA: sandbox.localAppData,
    XDG_CACHE_HOME: sandbox.cacheHome,
    // Nothing for the GPU shader cache to write into the sandbox after the program ends.
    MESA_SHADER_CACHE_DISABLE: "true",
    ...(options.env ?? {}),
  };
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "pipe", "pipe"] });
  let driverLog = "";
  driverProcess.stdout.on("data", (d) => (driverLog += d));
  driverProcess.stderr.on("data", (d) => (driverLog += d));
  const serverUrl = `http://127.0.0.1:${port}`;
  await waitFor(async () => (await fetch(`${serverUrl}/status`)).ok, "WebKitWebDriver to listen");

  const capabilities = {
    browserName: "ZelvoDesktop",
    "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...(options.args ?? [])] },
  };
  let driver;
  try {
    driver = await new Builder().usingServer(serverUrl).withCapabilities(capabilities).build();
  } catch (error) {
    driverProcess.kill();
    throw new Error(`${error.message}\n${driverLog}`);
  }
  const stop = async () => {
    try {
      await driver.quit();
    } catch {
      // the program may already have ended
    }
    driverProcess.kill();
    // Wait for the program itself to end, so the next start never meets this one.
    await waitFor(() => !programRunning(program), "the program to end", 15000).catch(() => {});
    if (!options.sandbox) removeSandbox(sandbox);
  };
  return { driver, stop, sandbox, log: () => driverLog };
}

function programRunning(program) {
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === program) return true;
    } catch {
      // gone, or not ours to read
    }
  }
  return false;
}

/** Waits until the page has loaded and the bridge is there. */
export async function waitForPage(driver) {
  await waitFor(
    () => driver.executeScript("return document.readyState === 'complete' && !!window.__ZELVO_IPC__"),
    "the page and its bridge",
  );
}

/** Calls a host command from inside the page; resolves { ok, value } or { ok: false, error }. */
export async function invokeInPage(driver, command, args = {}) {
  return driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     const ipc = window.__ZELVO_IPC__;
     fetch(ipc.endpoint + encodeURIComponent(command), {
       method: "POST",
       headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" },
       body: JSON.stringify(args),
     }).then(async (r) => {
       const kind = r.ok ? r.headers.get("X-Zelvo-Result") : null;
       // A large stored text comes as the gzip member it is kept as.
       const text = kind === "gzip-text"
         ? await new Response(r.body.pipeThrough(new DecompressionStream("gzip"))).text()
         : await r.text();
       if (!r.ok) return done({ ok: false, error: text });
       done({ ok: true, value: kind === "text" || kind === "gzip-text" ? text : text ? JSON.parse(text) : null });
     }, (e) => done({ ok: false, error: String(e) }));`,
    command,
    args,
  );
}

export async function saveScreenshot(driver, name) {
  mkdirSync(screenshotDir, { recursive: true });
  const data = await driver.takeScreenshot();
  const file = join(screenshotDir, `${name}.png`);
  writeFileSync(file, Buffer.from(data, "base64"));
  return file;
}

/** Runs the program directly (no WebDriver) and collects its exit code and output. */
export function runProgramDirect(program, { env = {}, timeoutMs = 15000, args = [] } = {}) {
  return new Promise((done) => {
    const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGTERM"), timeoutMs);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      done({ code, signal, stdout, stderr, timedOut: signal === "SIGTERM" });
    });
  });
}

export { waitFor };

/** Titles of the top-level X windows (the real window title, which the page cannot see). */
export async function topLevelWindowTitles() {
  const { execFileSync } = await import("node:child_process");
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const titles = [];
  for (const line of tree.split("\n")) {
    const match = line.match(/^\s+0x[0-9a-f]+ "(.*)": \(/);
    if (match) titles.push(match[1]);
  }
  return titles;
}
