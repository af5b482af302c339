// The host's background work against a picture server that never answers, as the picture
// sync meets it: relay calls keep answering beside eight hanging downloads, and closing the
// window ends the program at once instead of when the downloads give up (30 s).
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer as createHttpServer } from "node:http";
import { createServer as createTcpServer } from "node:net";
import { withProgram, waitFor, processesOf } from "./lib/harness.mjs";

function listen(server) {
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(`http://127.0.0.1:${server.address().port}`)));
}

test("a relay call answers while eight downloads hang, and closing the window ends the program within 2 s", async (t) => {
  // Takes every connection and never says a word.
  const held = [];
  const silent = createTcpServer((socket) => held.push(socket));
  const answering = createHttpServer((req, res) => {
    res.setHeader("Content-Type", "application/json");
    res.end('{"version":"7"}');
  });
  const silentUrl = await listen(silent);
  const answeringUrl = await listen(answering);
  try {
    await withProgram(t, { standIn: false }, async (app) => {
      const { driver, world } = app;
      await driver.executeScript(
        `const ipc = window.__ZELVO_IPC__;
         for (let i = 0; i < 8; i++)
           fetch(ipc.endpoint + "download_cache_file", {
             method: "POST",
             headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" },
             body: JSON.stringify({ url: arguments[0] + "/picture-" + i + ".webp", relativePath: "products/1/" + i + "/main.webp" }),
           }).catch(() => {});`,
        silentUrl,
      );
      await waitFor(() => held.length >= 8, "eight downloads to reach the silent server");

      const relayed = await driver.executeAsyncScript(
        `const [url, done] = arguments;
         const ipc = window.__ZELVO_IPC__;
         setTimeout(() => done("no answer within 10 s"), 10000);
         fetch(ipc.endpoint + "http_request", {
           method: "POST",
           headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" },
           body: JSON.stringify({ method: "GET", url, headers: {} }),
         }).then((r) => r.text(), (e) => "error:" + e).then(done);`,
        `${answeringUrl}/version`,
      );
      assert.deepEqual(JSON.parse(relayed), { status: 200, body: '{"version":"7"}' });

      assert.equal(processesOf(world.program).length, 1, "the program is running");
      const closed = Date.now();
      await driver.close();
      await waitFor(() => processesOf(world.program).length === 0, "the program to end", 40000, 20);
      const took = Date.now() - closed;
      console.log(`program ended ${took} ms after the window was closed, eight downloads hanging`);
      assert.ok(took < 2000, `the program took ${took} ms to end`);
    });
  } finally {
    for (const socket of held) socket.destroy();
    silent.close();
    answering.close();
  }
});
