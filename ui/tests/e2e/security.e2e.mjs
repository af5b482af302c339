// A web page the main view navigates to (a link without target in a product description)
// gets nothing of the host: no bridge token, no command answers, no local files through the
// asset protocol. The app's own page, probed the same way, gets all three.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { withProgram, waitFor } from "./lib/harness.mjs";

// A 2x1 PNG, standing in for a cached product picture.
const picturePng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==",
  "base64",
);

// What the current document can reach: the token, a command with and without it, the picture
// as an image and through fetch.
function probe(driver, pictureUrl) {
  return driver.executeAsyncScript(
    `const [pictureUrl, done] = arguments;
     const ipc = window.__ZELVO_IPC__;
     const call = (headers) =>
       fetch("app://localhost/__ipc/" + encodeURIComponent("plugin:app|version"), { method: "POST", headers, body: "{}" })
         .then(async (r) => r.status + ":" + (await r.text()), (e) => "error:" + e);
     const image = new Promise((resolve) => {
       const img = new Image();
       img.onload = () => resolve("loaded " + img.naturalWidth + "x" + img.naturalHeight);
       img.onerror = () => resolve("refused");
       img.src = pictureUrl;
     });
     const fetched = fetch(pictureUrl).then(async (r) => r.status + ":" + (await r.arrayBuffer()).byteLength, (e) => "error:" + e);
     Promise.all([call({}), call(ipc ? { "X-Zelvo-Ipc": ipc.token } : {}), image, fetched]).then(([bare, withToken, image, fetched]) =>
       done({ origin: location.origin, hasToken: ipc !== undefined, bare, withToken, image, fetched }));`,
    pictureUrl,
  );
}

test("the app's own page keeps the token, its answers and its pictures; a web page it is led to gets none", async (t) => {
  const server = createServer((req, res) => {
    res.setHeader("Content-Type", "text/html; charset=utf-8");
    res.end("<!doctype html><title>outside</title><p>a page of another origin</p>");
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const foreignPage = `http://127.0.0.1:${server.address().port}/outside.html`;
  let pictureUrl;
  try {
    await withProgram(
      t,
      {
        standIn: false,
        prepare(world) {
          const picture = join(world.localAppData, "com.zelvonet.desktop", "products", "1", "2", "main.png");
          mkdirSync(join(picture, ".."), { recursive: true });
          writeFileSync(picture, picturePng);
          pictureUrl = "asset://localhost/" + encodeURIComponent(picture);
        },
      },
      async (app) => {
        const { driver } = app;
        const own = await probe(driver, pictureUrl);
        assert.equal(own.hasToken, true);
        assert.equal(own.withToken, "200:0.3.13");
        assert.ok(!own.bare.includes("0.3.13"), `a call without the token was answered: ${own.bare}`);
        assert.equal(own.image, "loaded 2x1");
        assert.equal(own.fetched, `200:${picturePng.length}`);

        // The way a product description leads there: a plain link, no target.
        await driver.executeScript(
          `const a = document.createElement("a");
           a.id = "leave"; a.href = arguments[0]; a.textContent = "leave";
           document.body.appendChild(a);`,
          foreignPage,
        );
        await driver.findElement({ id: "leave" }).click();
        await waitFor(async () => (await driver.getCurrentUrl()) === foreignPage, "navigation to the web page");
        await waitFor(() => driver.executeScript("return document.readyState === 'complete'"), "the web page to load");

        const seen = await probe(driver, pictureUrl);
        assert.equal(seen.origin, new URL(foreignPage).origin);
        assert.equal(seen.hasToken, false, "the bridge token was injected into a foreign document");
        for (const answer of [seen.bare, seen.withToken])
          assert.ok(!answer.includes("0.3.13"), `a command answered the web page: ${answer}`);
        assert.equal(seen.image, "refused", "the web page loaded a local file as an image");
        assert.ok(!seen.fetched.startsWith("200"), `the web page fetched a local file: ${seen.fetched}`);
      },
    );
  } finally {
    server.close();
  }
});
