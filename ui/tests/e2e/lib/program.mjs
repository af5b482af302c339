// The real program in its window, driven through WebKitWebDriver. The caller runs inside
// scripts/with-desktop-session (an X display); each program lives in its own world (world.mjs)
// and talks to its own stand-in server (stand-in.mjs). withProgram is the fixture every test
// uses: one world, one stand-in and one program per test, evidence kept when it fails.
import { execFile, execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { promisify } from "node:util";
import { Builder } from "selenium-webdriver";
import { artefactDir, programPath, screenshotDir, sleep, waitFor } from "./common.mjs";
import { startStandIn } from "./stand-in.mjs";
import { makeWorld, removeWorld } from "./world.mjs";

const run = promisify(execFile);
const STOP_GRACE_MS = 10000;
const SESSION_START_MS = 60000;

// Collects the page's errors where the tests can read them back (WebKitWebDriver has no log API).
const CONSOLE_HOOK = `if (!window.__e2eErrors) {
  window.__e2eErrors = [];
  const keep = (text) => window.__e2eErrors.push(String(text));
  const original = console.error.bind(console);
  console.error = (...parts) => { keep(parts.map(String).join(" ")); original(...parts); };
  window.addEventListener("error", (e) => keep(e.message));
  window.addEventListener("unhandledrejection", (e) => keep("unhandled rejection: " + e.reason));
}`;

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** Processes running the given executable file. */
export function processesOf(program) {
  const found = [];
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === program) found.push(Number(pid));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

function describeStatus(status) {
  return status > 128 ? `${status} (signal ${status - 128})` : String(status);
}

/**
 * The driver starts this script instead of the program: it runs the program, passes a stop
 * signal on and writes down how the program ended, which the driver never tells.
 */
function writeLauncher(world) {
  const launcher = join(world.root, "launch-program.sh");
  world.exitStatusFile = join(world.root, "exit-status");
  world.programLog = join(world.root, "program.log");
  writeFileSync(
    launcher,
    `#!/bin/sh
"${world.program}" "$@" 2>>"${world.programLog}" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child"; status=$?
  kill -0 "$child" 2>/dev/null || break
done
echo "$status" >> "${world.exitStatusFile}"
exit "$status"
`,
    { mode: 0o755 },
  );
  return launcher;
}

/** What the program wrote to its error output, every start in this world. */
export function programLog(world) {
  return world.programLog && existsSync(world.programLog) ? readFileSync(world.programLog, "utf8") : "";
}

/** How each start of the program in this world ended, oldest first. */
export function exitStatuses(world) {
  if (!world.exitStatusFile || !existsSync(world.exitStatusFile)) return [];
  return readFileSync(world.exitStatusFile, "utf8").split("\n").filter(Boolean).map(Number);
}

async function startDriver(env) {
  // A port found free may be taken before the driver binds it; try another then.
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "pipe", "pipe"] });
    const driverProcess = { child, log: "", url: `http://127.0.0.1:${port}` };
    child.stdout.on("data", (d) => (driverProcess.log += d));
    child.stderr.on("data", (d) => (driverProcess.log += d));
    try {
      await waitFor(async () => {
        if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driverProcess.log}`);
        return (await fetch(`${driverProcess.url}/status`)).ok;
      }, "WebKitWebDriver to listen", 10000);
      return driverProcess;
    } catch (error) {
      child.kill("SIGKILL");
      if (attempt === 3) throw error;
    }
  }
}

/**
 * The driver's new session, or a failure as soon as the program has ended without one (a
 * program that cannot open its window leaves WebKitWebDriver waiting for good) or after
 * SESSION_START_MS.
 */
async function sessionOrFailure(building, programEnded) {
  building.catch(() => {}); // a session that comes after the failure is dropped with its driver
  let settled = false;
  const watch = (async () => {
    const deadline = Date.now() + SESSION_START_MS;
    while (!settled) {
      if (programEnded()) throw new Error("the program ended before its WebDriver session began");
      if (Date.now() > deadline) throw new Error(`no WebDriver session within ${SESSION_START_MS} ms`);
      await sleep(200);
    }
  })();
  try {
    return await Promise.race([building, watch]);
  } finally {
    settled = true;
  }
}

/**
 * One start of the program in `world`, pointed at `standIn` when given. options.env: extra
 * variables; options.args: extra program arguments.
 */
export async function launchProgram(world, { standIn, env = {}, args = [] } = {}) {
  if (!existsSync(programPath)) throw new Error(`program not built: ${programPath}`);
  const launcher = writeLauncher(world);
  const programEnv = { ...world.env, ...env };
  if (standIn) programEnv.ZELVO_AUTOMATION_SETTINGS = JSON.stringify(standIn.settingsOverride());
  const driverProcess = await startDriver(programEnv);
  const statusesBefore = exitStatuses(world).length;
  const capabilities = {
    browserName: "ZelvoDesktop",
    "webkitgtk:browserOptions": { binary: launcher, args: ["--automation", ...args] },
  };
  let driver;
  try {
    driver = await sessionOrFailure(
      new Builder().usingServer(driverProcess.url).withCapabilities(capabilities).build(),
      () => exitStatuses(world).length > statusesBefore,
    );
  } catch (error) {
    // The driver waits for a program that never connects; neither may outlive the failed start.
    driverProcess.child.kill("SIGKILL");
    for (const pid of processesOf(world.program)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // ended meanwhile
      }
    }
    throw new Error(
      `${error.message}\n--- program's error output ---\n${programLog(world).slice(-4000)}\n--- driver log ---\n${driverProcess.log.slice(-4000)}`,
    );
  }

  let stopped = false;
  const session = {
    driver,
    world,
    driverLog: () => driverProcess.log,
    /** The running program's process ids (one, unless something is wrong). */
    pids: () => processesOf(world.program),
    /**
     * Ends the session and the program. Fails loudly when the program will not end (it is
     * killed and its exit status reported) or ends with a failure status.
     */
    async stop({ expectStatus = 0 } = {}) {
      if (stopped) return;
      stopped = true;
      const problems = [];
      await Promise.race([driver.quit().catch(() => {}), sleep(STOP_GRACE_MS)]);
      const ended = await waitFor(() => processesOf(world.program).length === 0, "the program to end", STOP_GRACE_MS).then(
        () => true,
        () => false,
      );
      if (!ended) {
        const pids = processesOf(world.program);
        for (const pid of pids) {
          try {
            process.kill(pid, "SIGKILL");
          } catch {
            // ended meanwhile
          }
        }
        await waitFor(() => processesOf(world.program).length === 0, "the killed program to go", 5000).catch(() => {});
        problems.push(`the program (pid ${pids.join(", ")}) did not end within ${STOP_GRACE_MS} ms and was killed`);
      }
      driverProcess.child.kill("SIGTERM");
      if (driverProcess.child.exitCode === null) await new Promise((r) => driverProcess.child.once("exit", r));
      await waitFor(() => exitStatuses(world).length > statusesBefore, "the exit status", 3000).catch(() => {});
      const last = exitStatuses(world).slice(statusesBefore).at(-1);
      if (last === undefined) problems.push("the program's exit status was never recorded");
      else if (expectStatus !== null && last !== expectStatus)
        problems.push(`the program ended with exit status ${describeStatus(last)}, expected ${expectStatus}`);
      if (problems.length)
        throw new Error(`${problems.join("; ")}\n--- program's error output ---\n${programLog(world).slice(-4000)}\n--- driver log ---\n${driverProcess.log.slice(-4000)}`);
    },
  };
  return session;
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

/**
 * Waits until the page has started: the bridge is there and <html data-app-state> says
 * "ready" (or "failed": start-up ended on its failure page). Resolves with that state.
 */
export async function waitForApp(driver, timeoutMs = 30000) {
  const state = await waitFor(
    () =>
      driver.executeScript(
        `return document.readyState === "complete" && !!window.__ZELVO_IPC__
           ? document.documentElement.getAttribute("data-app-state") : null;`,
      ),
    "the page to start (data-app-state)",
    timeoutMs,
  );
  await driver.executeScript(CONSOLE_HOOK);
  return state;
}

/** Waits until <html data-catalog-state> is one of `states`; resolves with it. */
export async function waitForCatalog(driver, states = ["ready", "empty", "error"], timeoutMs = 90000) {
  return waitFor(async () => {
    const state = await driver.executeScript("return document.documentElement.getAttribute('data-catalog-state')");
    return states.includes(state) ? state : null;
  }, `the catalogue to be ${states.join(" or ")}`, timeoutMs, 200);
}

/** Waits until the page and its bridge are there, for tests that need no started page. */
export async function waitForBridge(driver) {
  await waitFor(() => driver.executeScript("return document.readyState === 'complete' && !!window.__ZELVO_IPC__"), "the page and its bridge");
}

export async function saveScreenshot(driver, name) {
  mkdirSync(screenshotDir, { recursive: true });
  const file = join(screenshotDir, `${name}.png`);
  writeFileSync(file, Buffer.from(await driver.takeScreenshot(), "base64"));
  return file;
}

/** Top-level X windows: [{ id, title }] (the real window titles, which the page cannot see). */
export function topLevelWindows() {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const windows = [];
  for (const line of tree.split("\n")) {
    const match = line.match(/^\s+(0x[0-9a-f]+) "(.*)": \(/);
    if (match) windows.push({ id: match[1], title: match[2] });
  }
  return windows;
}

export const topLevelWindowTitles = () => topLevelWindows().map((w) => w.title);

/** The X window of the given title, or null. */
export function windowIdByTitle(title) {
  return topLevelWindows().find((w) => w.title === title)?.id ?? null;
}

/** The process id an X window belongs to (_NET_WM_PID), or null. */
export function windowPid(id) {
  try {
    const text = execFileSync("xprop", ["-id", id, "_NET_WM_PID"], { encoding: "utf8" });
    const match = text.match(/= (\d+)/);
    return match ? Number(match[1]) : null;
  } catch {
    return null;
  }
}

function artefactName(name) {
  return name.replace(/[^\p{L}\p{N}_-]+/gu, "-").replace(/^-|-$/g, "").slice(0, 80) || "test";
}

/** Keeps what shows why a test failed: screenshot, page HTML, console errors, logs. */
async function saveArtefacts(name, app, error) {
  const dir = join(artefactDir, artefactName(name));
  mkdirSync(dir, { recursive: true });
  const notes = [`${error?.stack ?? error}`];
  const session = app?.session;
  const attempt = async (what, action) => {
    try {
      await Promise.race([action(), sleep(5000).then(() => Promise.reject(new Error("no answer in 5 s")))]);
    } catch (failure) {
      notes.push(`${what}: ${failure.message}`);
    }
  };
  if (session) {
    await attempt("screenshot", async () => writeFileSync(join(dir, "screenshot.png"), Buffer.from(await session.driver.takeScreenshot(), "base64")));
    await attempt("page HTML", async () => writeFileSync(join(dir, "page.html"), await session.driver.getPageSource()));
    await attempt("console errors", async () =>
      writeFileSync(join(dir, "console-errors.json"), JSON.stringify(await session.driver.executeScript("return window.__e2eErrors ?? []"), null, 2)),
    );
    writeFileSync(join(dir, "driver.log"), session.driverLog());
    writeFileSync(join(dir, "program.log"), programLog(session.world));
  }
  await attempt("screen", () => run("import", ["-window", "root", join(dir, "screen.png")]));
  if (app?.standIn?.running) await attempt("stand-in log", async () => writeFileSync(join(dir, "stand-in-requests.json"), JSON.stringify(await app.standIn.requests(), null, 2)));
  writeFileSync(join(dir, "failure.txt"), notes.join("\n\n"));
  return dir;
}

/** One program in a world of its own, for scripts outside the tests (benchmarks). */
export async function openProgram(options = {}) {
  const world = await makeWorld("program");
  try {
    const session = await launchProgram(world, options);
    await waitForApp(session.driver);
    return { driver: session.driver, stop: () => session.stop().finally(() => removeWorld(world)) };
  } catch (error) {
    await removeWorld(world);
    throw error;
  }
}

/**
 * The fixture: a fresh world, a stand-in and the program started against it, for one test.
 * `t` is the test's context (its name names the artefact folder). options:
 *   standIn: false for none, or { products, args } for the stand-in's start;
 *   prepare(world, standIn): runs before the first start (files beside the program, faults);
 *   env, args: for the program; ready: false to skip waiting for data-app-state.
 * `body(app)` gets { driver, world, standIn, session, invoke, start, stop, restart }.
 */
export async function withProgram(t, options, body) {
  if (typeof options === "function") [options, body] = [{}, options];
  const world = await makeWorld("e2e");
  let standIn = null;
  const app = {
    world,
    session: null,
    get standIn() {
      return standIn;
    },
    get driver() {
      if (!app.session) throw new Error("the program is not running");
      return app.session.driver;
    },
    invoke: (command, args) => invokeInPage(app.driver, command, args),
    async start(more = {}) {
      if (app.session) throw new Error("the program is already running");
      app.session = await launchProgram(world, {
        // A stopped stand-in still names the address: the program then finds no server.
        standIn,
        env: { ...options.env, ...more.env },
        args: more.args ?? options.args,
      });
      if ((more.ready ?? options.ready) !== false) await waitForApp(app.session.driver);
      return app.session.driver;
    },
    async stop(stopOptions) {
      const session = app.session;
      app.session = null;
      await session?.stop(stopOptions);
    },
    async restart(more) {
      await app.stop();
      return app.start(more);
    },
  };
  let failure;
  try {
    if (options.standIn !== false) standIn = await startStandIn(options.standIn ?? {});
    await options.prepare?.(world, standIn);
    await app.start();
    await body(app);
  } catch (error) {
    failure = error;
    const dir = await saveArtefacts(t.fullName ?? t.name ?? "test", app, error).catch(() => null);
    if (dir) error.message += `\n(artefacts in ${dir})`;
  }
  const cleanup = [];
  for (const step of [() => app.stop(), () => standIn?.stop(), () => removeWorld(world)]) {
    try {
      await step();
    } catch (error) {
      cleanup.push(error);
    }
  }
  if (failure) throw failure;
  if (cleanup.length) throw cleanup[0];
}
