// The real program in a real window: page loading, the command bridge, the asset protocol,
// window title, history routes, link interception, window-state memory, and process exit and
// restart seen from outside. Every test starts its own program in its own world.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import {
  processesOf,
  saveScreenshot,
  sleep,
  topLevelWindows,
  topLevelWindowTitles,
  waitFor,
  waitForBridge,
  windowIdByTitle,
  windowPid,
  useFakeBrowser,
  withProgram,
} from "./lib/harness.mjs";

const VERSION = "0.3.13";
const DISPLAY_NAME = "Roda Forte Autopeças";

test("the embedded page loads in the window and reaches the host", (t) =>
  withProgram(t, async (app) => {
    assert.equal(await app.driver.getCurrentUrl(), "app://localhost/");
    assert.deepEqual(await app.invoke("plugin:app|version"), { ok: true, value: VERSION });
    await saveScreenshot(app.driver, "shell-first-page");
  }));

test("bridge failures come back as one plain text and never run the command", (t) =>
  withProgram(t, async (app) => {
    await waitFor(() => topLevelWindowTitles().includes(DISPLAY_NAME), "the page's own title");
    const cases = [
      { command: "no_such_command", args: {}, fragment: "no_such_command" },
      { command: "plugin:window|set_title", args: {}, fragment: "title" },
      { command: "plugin:window|set_title", args: { title: 42 }, fragment: "string" },
      { command: "plugin:opener|open_url", args: { url: "file:///etc/passwd" }, fragment: "Not allowed" },
    ];
    for (const c of cases) {
      const result = await app.invoke(c.command, c.args);
      assert.equal(result.ok, false, c.command);
      assert.equal(typeof result.error, "string");
      assert.ok(result.error.includes(c.fragment), `${result.error} should mention ${c.fragment}`);
    }
    assert.ok(topLevelWindowTitles().includes(DISPLAY_NAME), "a rejected set_title changed nothing");

    const renamed = await app.invoke("plugin:window|set_title", { title: "Peças & Cia — teste", extra: 1 });
    assert.deepEqual(renamed, { ok: true, value: null });
    await waitFor(() => topLevelWindowTitles().includes("Peças & Cia — teste"), "the new window title");
  }));

test("a frame of another origin can neither retitle the window nor write the store", async (t) => {
  // A page of another origin, embedded as a frame, calls commands whose effects show outside
  // the page: the window title and a stored value. The browser hides a cross-origin answer
  // either way, so only the effects tell whether the host ran them.
  const calls = [
    ["plugin:window|set_title", { title: "framed" }],
    ["save_app_cache", { key: "framed", payload: "from the frame" }],
  ];
  const foreign = createServer((req, res) => {
    res.setHeader("Content-Type", "text/html");
    res.end(`<!doctype html><script>
      const calls = ${JSON.stringify(calls)};
      const tries = calls.flatMap(([command, args]) => ["cors", "no-cors"].map((mode) =>
        fetch("app://localhost/__ipc/" + encodeURIComponent(command), { method: "POST", mode, body: JSON.stringify(args) })
          .then((r) => r.type, (e) => "error:" + e)));
      Promise.all(tries).then((results) => parent.postMessage({ results, hasBridge: "__ZELVO_IPC__" in window }, "*"));
    </script>`);
  });
  await new Promise((r) => foreign.listen(0, "127.0.0.1", r));
  try {
    await withProgram(t, async (app) => {
      const { driver } = app;
      await waitFor(() => topLevelWindowTitles().includes(DISPLAY_NAME), "the page's own title");
      const outcome = await driver.executeAsyncScript(
        `const [src, done] = arguments;
         window.addEventListener("message", (e) => done(e.data), { once: true });
         const frame = document.createElement("iframe");
         frame.src = src;
         document.body.appendChild(frame);
         setTimeout(() => done({ timeout: true }), 10000);`,
        `http://127.0.0.1:${foreign.address().port}/frame.html`,
      );
      assert.equal(outcome.timeout, undefined, "the frame reported back");
      assert.equal(outcome.hasBridge, false);
      assert.equal(outcome.results.length, 4);
      // The host's answers went out before the frame reported; give a retitle time to show.
      await sleep(300);
      const titles = topLevelWindowTitles();
      assert.ok(titles.includes(DISPLAY_NAME) && !titles.includes("framed"), `titles: ${titles}`);
      assert.deepEqual(await app.invoke("get_app_cache", { key: "framed" }), { ok: true, value: null });
    });
  } finally {
    foreign.close();
  }
});

test("only files below the program's folders load through the asset protocol", (t) =>
  withProgram(t, async (app) => {
    const { driver, world } = app;
    const inside = join(world.localAppData, "com.zelvonet.desktop", "products", "1", "2", "main.txt");
    mkdirSync(join(inside, ".."), { recursive: true });
    writeFileSync(inside, "cached picture");
    const outside = join(world.root, "outside.txt");
    writeFileSync(outside, "secret");
    const load = (path) =>
      driver.executeAsyncScript(
        `const [path, done] = arguments;
         fetch("asset://localhost/" + encodeURIComponent(path)).then(async (r) => done(r.status + ":" + (await r.text())), (e) => done("error:" + e));`,
        path,
      );
    assert.equal(await load(inside), "200:cached picture");
    for (const path of [outside, `${join(world.localAppData, "com.zelvonet.desktop")}/../../outside.txt`, "/etc/passwd"]) {
      const result = await load(path);
      assert.ok(!result.includes("secret") && !result.startsWith("200"), `${path} -> ${result}`);
    }
  }));

test("history routes survive a reload", (t) =>
  withProgram(t, async ({ driver }) => {
    await driver.executeScript("history.pushState({}, '', '/produto/5')");
    await driver.navigate().refresh();
    await waitForBridge(driver);
    assert.equal(await driver.getCurrentUrl(), "app://localhost/produto/5");
    // The reloaded document is the page itself (its module script), not an error document.
    assert.equal(await driver.executeScript("return !!document.querySelector('script[type=module][src^=\"/assets/\"]')"), true);
  }));

test("target=_blank web links open in the default browser, others navigate in the window", (t) => {
  let opened;
  return withProgram(
    t,
    {
      prepare: (world) => (opened = useFakeBrowser(world)),
      env: { XDG_DATA_DIRS: "/usr/share" },
    },
    async ({ driver }) => {
      await driver.executeScript(`
        const a = document.createElement("a");
        a.id = "external"; a.href = "https://example.com/peca?id=1"; a.target = "_blank"; a.textContent = "external";
        // Above whatever the screen shows (the welcome overlay covers the window).
        a.style.cssText = "position:fixed;top:0;left:0;z-index:1000;background:#fff";
        document.body.prepend(a);`);
      await driver.findElement({ id: "external" }).click();
      await waitFor(() => existsSync(opened) && readFileSync(opened, "utf8").includes("https://example.com/peca?id=1"), "the default browser to be asked");
      assert.equal(await driver.getCurrentUrl(), "app://localhost/", "the page did not navigate");

      await driver.executeScript(`
        const a = document.createElement("a");
        a.id = "internal"; a.href = "app://localhost/produto/9"; a.textContent = "internal";
        a.style.cssText = "position:fixed;top:0;left:120px;z-index:1000;background:#fff";
        document.body.prepend(a);`);
      await driver.findElement({ id: "internal" }).click();
      await waitFor(async () => (await driver.getCurrentUrl()) === "app://localhost/produto/9", "navigation inside the window");
    },
  );
});

test("closing the window remembers its state, and a broken state file is ignored", (t) =>
  withProgram(t, async (app) => {
    const stateFile = join(app.world.appData, "com.zelvonet.desktop", ".window-state.v2.json");
    await app.stop();
    const state = JSON.parse(readFileSync(stateFile, "utf8"));
    assert.ok(state.main.width > 0 && state.main.height > 0, JSON.stringify(state));

    writeFileSync(stateFile, "{ not json");
    await app.start();
    assert.deepEqual(await app.invoke("plugin:app|version"), { ok: true, value: VERSION });
  }));

test("a broken company-icon.ico beside the program leaves the default icon and the window opens", (t) =>
  withProgram(t, { prepare: (world) => writeFileSync(join(world.installDir, "company-icon.ico"), "this is not an icon") }, async (app) => {
    assert.deepEqual(await app.invoke("plugin:app|version"), { ok: true, value: VERSION });
  }));

test("plugin:process|exit ends the process with the code asked for", (t) =>
  withProgram(t, async (app) => {
    const id = await waitFor(() => windowIdByTitle(DISPLAY_NAME), "the program's window");
    const [pid] = app.session.pids();
    assert.equal(windowPid(id), pid);
    // The reply may or may not make it back before the process goes.
    await app.invoke("plugin:process|exit", { code: 3 }).catch(() => {});
    await waitFor(() => processesOf(app.world.program).length === 0, "the process to end");
    await waitFor(() => !topLevelWindows().some((w) => w.id === id), "the window to go");
    await app.stop({ expectStatus: 3 });
  }));

test("plugin:process|restart starts the same executable again with a new window", (t) =>
  withProgram(t, async (app) => {
    // A title only this run of the program carries: a restarted one starts from its own.
    assert.deepEqual(await app.invoke("plugin:window|set_title", { title: "before the restart" }), { ok: true, value: null });
    await waitFor(() => windowIdByTitle("before the restart"), "the marked window");
    await app.invoke("plugin:process|restart").catch(() => {});
    // The restarted program has no WebDriver session: look at it from outside.
    const id = await waitFor(() => windowIdByTitle(DISPLAY_NAME), "the restarted page to set the company's title", 30000);
    assert.ok(!topLevelWindowTitles().includes("before the restart"), "the old window is gone");
    const pids = processesOf(app.world.program);
    assert.equal(pids.length, 1, `one process runs the installed program: ${pids}`);
    assert.equal(windowPid(id), pids[0]);
    assert.deepEqual(readFileSync(`/proc/${pids[0]}/cmdline`, "utf8").split("\0").filter(Boolean).slice(1), ["--automation"]);
    // No session can close it: end it by signal (how it then exits is not this test's concern).
    process.kill(pids[0], "SIGTERM");
    await app.stop({ expectStatus: null });
  }));
