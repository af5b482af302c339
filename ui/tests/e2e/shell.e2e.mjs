// The real program in a real window: page loading, the command bridge, the asset protocol,
// window title, history routes, link interception and window-state memory.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import {
  launchProgram,
  makeSandbox,
  removeSandbox,
  installProgram,
  waitForPage,
  invokeInPage,
  saveScreenshot,
  topLevelWindowTitles,
  waitFor,
  freePort,
} from "./lib/harness.mjs";

let app;
let sandbox;
let foreignServer;
let foreignOrigin;

before(async () => {
  sandbox = makeSandbox("shell");
  // The default handler for web addresses is a fake browser that records what it was asked to open.
  const share = join(sandbox.root, "share");
  const config = join(sandbox.root, "config");
  mkdirSync(join(share, "applications"), { recursive: true });
  mkdirSync(config, { recursive: true });
  const opened = join(sandbox.root, "opened.txt");
  writeFileSync(
    join(share, "applications", "fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=sh -c 'echo "$1" >> ${opened}' sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n",
  );
  sandbox.opened = opened;

  // A page of another origin, to embed as a frame that tries to use the bridge.
  const port = await freePort();
  foreignOrigin = `http://127.0.0.1:${port}`;
  foreignServer = createServer((req, res) => {
    res.setHeader("Content-Type", "text/html");
    res.end(`<!doctype html><script>
      const tries = [
        fetch("app://localhost/__ipc/" + encodeURIComponent("plugin:app|version"), { method: "POST", body: "{}" }),
        fetch("app://localhost/__ipc/" + encodeURIComponent("plugin:app|version"), { method: "POST", mode: "no-cors", body: "{}" }),
      ];
      Promise.all(tries.map((p) => p.then(async (r) => r.type === "opaque" ? "opaque" : r.status + ":" + (await r.text()), (e) => "error:" + e)))
        .then((results) => parent.postMessage({ results, hasBridge: !!window.__ZELVO_IPC__ }, "*"));
    </script>`);
  });
  await new Promise((r) => foreignServer.listen(port, "127.0.0.1", r));

  app = await launchProgram({
    sandbox,
    env: { XDG_DATA_HOME: share, XDG_CONFIG_HOME: config, XDG_DATA_DIRS: `${share}:/usr/share` },
  });
  await waitForPage(app.driver);
});

after(async () => {
  await app?.stop();
  foreignServer?.close();
  if (sandbox) removeSandbox(sandbox);
});

test("the embedded page loads in the window and reaches the host", async () => {
  const { driver } = app;
  assert.equal(await driver.getCurrentUrl(), "app://localhost/");
  const version = await invokeInPage(driver, "plugin:app|version");
  assert.deepEqual(version, { ok: true, value: "0.3.13" });
  await saveScreenshot(driver, "shell-first-page");
});

test("bridge failures come back as one plain text and never run the command", async () => {
  const { driver } = app;
  const titlesBefore = await topLevelWindowTitles();
  const cases = [
    { command: "no_such_command", args: {}, fragment: "no_such_command" },
    { command: "plugin:window|set_title", args: {}, fragment: "title" },
    { command: "plugin:window|set_title", args: { title: 42 }, fragment: "string" },
    { command: "plugin:opener|open_url", args: { url: "file:///etc/passwd" }, fragment: "Not allowed" },
  ];
  for (const c of cases) {
    const result = await invokeInPage(driver, c.command, c.args);
    assert.equal(result.ok, false, c.command);
    assert.equal(typeof result.error, "string");
    assert.ok(result.error.includes(c.fragment), `${result.error} should mention ${c.fragment}`);
  }
  assert.deepEqual(await topLevelWindowTitles(), titlesBefore, "a rejected set_title changed nothing");

  const renamed = await invokeInPage(driver, "plugin:window|set_title", { title: "Peças & Cia — teste", extra: 1 });
  assert.deepEqual(renamed, { ok: true, value: null });
  await waitFor(async () => (await topLevelWindowTitles()).includes("Peças & Cia — teste"), "the new window title");
});

test("a frame of another origin gets nothing from the bridge", async () => {
  const { driver } = app;
  const outcome = await driver.executeAsyncScript(
    `const [src, done] = arguments;
     window.addEventListener("message", (e) => done(e.data), { once: true });
     const frame = document.createElement("iframe");
     frame.src = src;
     document.body.appendChild(frame);
     setTimeout(() => done({ timeout: true }), 10000);`,
    `${foreignOrigin}/frame.html`,
  );
  assert.equal(outcome.timeout, undefined, "the frame reported back");
  assert.equal(outcome.hasBridge, false);
  for (const result of outcome.results) assert.ok(!String(result).includes("0.3.13"), `frame got an answer: ${result}`);
});

test("only files below the program's folders load through the asset protocol", async () => {
  const { driver } = app;
  const inside = join(sandbox.localAppData, "com.zelvonet.desktop", "products", "1", "2", "main.txt");
  mkdirSync(join(inside, ".."), { recursive: true });
  writeFileSync(inside, "cached picture");
  const outside = join(sandbox.root, "outside.txt");
  writeFileSync(outside, "secret");
  const load = (path) =>
    driver.executeAsyncScript(
      `const [path, done] = arguments;
       fetch("asset://localhost/" + encodeURIComponent(path)).then(async (r) => done(r.status + ":" + (await r.text())), (e) => done("error:" + e));`,
      path,
    );
  assert.equal(await load(inside), "200:cached picture");
  for (const path of [outside, `${join(sandbox.localAppData, "com.zelvonet.desktop")}/../../outside.txt`, "/etc/passwd"]) {
    const result = await load(path);
    assert.ok(!result.includes("secret") && !result.startsWith("200"), `${path} -> ${result}`);
  }
});

test("history routes survive a reload", async () => {
  const { driver } = app;
  try {
    await driver.executeScript("history.pushState({}, '', '/produto/5')");
    await driver.navigate().refresh();
    await waitForPage(driver);
    assert.equal(await driver.getCurrentUrl(), "app://localhost/produto/5");
    // The reloaded document is the page itself (its module script), not an error document.
    assert.equal(await driver.executeScript("return !!document.querySelector('script[type=module][src^=\"/assets/\"]')"), true);
  } finally {
    await driver.get("app://localhost/");
    await waitForPage(driver);
  }
});

test("target=_blank web links open in the default browser, others navigate in the window", async () => {
  const { driver } = app;
  await driver.executeScript(`
    const a = document.createElement("a");
    a.id = "external"; a.href = "https://example.com/peca?id=1"; a.target = "_blank"; a.textContent = "external";
    document.body.appendChild(a);`);
  await driver.findElement({ id: "external" }).click();
  await waitFor(() => existsSync(sandbox.opened) && readFileSync(sandbox.opened, "utf8").includes("https://example.com/peca?id=1"), "the default browser to be asked");
  assert.equal(await driver.getCurrentUrl(), "app://localhost/", "the page did not navigate");

  await driver.executeScript(`
    const a = document.createElement("a");
    a.id = "internal"; a.href = "app://localhost/produto/9"; a.textContent = "internal";
    document.body.appendChild(a);`);
  await driver.findElement({ id: "internal" }).click();
  await waitFor(async () => (await driver.getCurrentUrl()) === "app://localhost/produto/9", "navigation inside the window");
});

test("closing the window remembers its state, and a broken state file is ignored", async () => {
  const stateFile = join(sandbox.appData, "com.zelvonet.desktop", ".window-state.v2.json");
  await app.stop();
  app = undefined;
  await waitFor(() => existsSync(stateFile), "the window-state file");
  const state = JSON.parse(readFileSync(stateFile, "utf8"));
  assert.ok(state.main.width > 0 && state.main.height > 0, JSON.stringify(state));

  writeFileSync(stateFile, "{ not json");
  const again = await launchProgram({ sandbox });
  try {
    await waitForPage(again.driver);
    assert.deepEqual(await invokeInPage(again.driver, "plugin:app|version"), { ok: true, value: "0.3.13" });
  } finally {
    await again.stop();
  }
});

test("a broken company-icon.ico beside the program leaves the default icon and the window opens", async () => {
  const own = makeSandbox("icon");
  try {
    const program = installProgram(own);
    writeFileSync(join(own.installDir, "company-icon.ico"), "this is not an icon");
    const run = await launchProgram({ sandbox: own, program });
    try {
      await waitForPage(run.driver);
      assert.deepEqual(await invokeInPage(run.driver, "plugin:app|version"), { ok: true, value: "0.3.13" });
    } finally {
      await run.stop();
    }
  } finally {
    removeSandbox(own);
  }
});
