// The HTTP relay end to end, timed inside the real window: a 50 MB JSON answer from a loopback
// server through `http_request` to a page Response, as the page's request function builds it,
// against the page fetching the same answer itself and against Node reading it directly.
// Run under scripts/with-desktop-session after a build:
//   scripts/with-desktop-session node ui/bench/relay-bench.mjs
import { createServer } from "node:http";
import { openProgram } from "../tests/e2e/lib/harness.mjs";

const SIZE_MB = Number(process.env.BENCH_RELAY_MB ?? 50);
const RUNS = Number(process.env.BENCH_RELAY_RUNS ?? 3);

const unit = '{"id":1,"sku":"RF-100001","titulo":"Pastilha de freio dianteira cerâmica","marca":"Roda Forte"},';
const body = Buffer.from("[" + unit.repeat(Math.ceil((SIZE_MB * 1024 * 1024) / unit.length)) + "{}]");
const server = createServer((request, response) => {
  response.writeHead(200, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": body.length,
    "Access-Control-Allow-Origin": "*",
  });
  response.end(body);
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const url = `http://127.0.0.1:${server.address().port}/products`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

let t0 = performance.now();
const nodeRuns = [];
for (let i = 0; i < RUNS; i++) {
  t0 = performance.now();
  await (await fetch(url)).text();
  nodeRuns.push(performance.now() - t0);
}

const app = await openProgram();
try {
  await app.driver.manage().setTimeouts({ script: 600000 });
  const result = await app.driver.executeAsyncScript(
    `const [url, runs, done] = arguments;
     const ipc = window.__ZELVO_IPC__;
     const invoke = async (command, args) => {
       const r = await fetch(ipc.endpoint + encodeURIComponent(command), {
         method: "POST", headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" }, body: JSON.stringify(args),
       });
       const text = await r.text();
       if (!r.ok) throw new Error(text);
       return JSON.parse(text);
     };
     (async () => {
       const relay = [], relayJson = [], direct = [];
       let length = 0;
       for (let i = 0; i < runs; i++) {
         let t0 = performance.now();
         const result = await invoke("http_request", { method: "GET", url, headers: { Accept: "application/json" }, timeoutSecs: 120 });
         const response = new Response(result.body, { status: result.status, headers: { "Content-Type": "application/json" } });
         relay.push(performance.now() - t0);
         const parsed = await response.json();
         relayJson.push(performance.now() - t0);
         length = parsed.length;
         t0 = performance.now();
         await (await fetch(url)).text();
         direct.push(performance.now() - t0);
       }
       done({ relay, relayJson, direct, length });
     })().catch((e) => done({ error: String(e) }));`,
    url,
    RUNS,
  );
  if (result.error) {
    console.log("error:", result.error);
  } else {
    const mb = body.length / (1024 * 1024);
    const line = (label, ms) => console.log(`${label}: ${ms.toFixed(0)} ms (${(mb / (ms / 1000)).toFixed(0)} MB/s)`);
    console.log(`${mb.toFixed(1)} MB JSON answer, ${result.length} records, median of ${RUNS}`);
    line("Node reads it directly", median(nodeRuns));
    line("page fetches it directly (text)", median(result.direct));
    line("page through http_request to a Response", median(result.relay));
    line("the same plus response.json()", median(result.relayJson));
  }
} finally {
  await app.stop();
  server.close();
}
