// Bridge benchmark, timed inside the real window: small round trips and large text results.
// Run under scripts/with-desktop-session after a build:
//   scripts/with-desktop-session node ui/bench/bridge-bench.mjs
import { openProgram } from "../tests/e2e/lib/harness.mjs";

const ROUND_TRIPS = Number(process.env.BENCH_ROUND_TRIPS ?? 2000);
const SIZES_MB = (process.env.BENCH_SIZES_MB ?? "10,50").split(",").map(Number);

const app = await openProgram();
try {
  await app.driver.manage().setTimeouts({ script: 600000 });
  const small = await app.driver.executeAsyncScript(
    `const [count, done] = arguments;
     const ipc = window.__ZELVO_IPC__;
     const call = () => fetch(ipc.endpoint + encodeURIComponent("plugin:app|version"), {
       method: "POST", headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" }, body: "{}",
     }).then((r) => r.text());
     (async () => {
       for (let i = 0; i < 50; i++) await call();
       const times = [];
       for (let i = 0; i < count; i++) {
         const t0 = performance.now();
         await call();
         times.push(performance.now() - t0);
       }
       times.sort((a, b) => a - b);
       const t0 = performance.now();
       await Promise.all(Array.from({ length: 1000 }, call));
       done({ median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)],
              parallel1000: performance.now() - t0 });
     })().catch((e) => done({ error: String(e) }));`,
    ROUND_TRIPS,
  );
  console.log(`small round trip (${ROUND_TRIPS} sequential): median ${small.median?.toFixed(3)} ms, p95 ${small.p95?.toFixed(3)} ms`);
  console.log(`1000 calls in parallel: ${small.parallel1000?.toFixed(1)} ms in all`);
  if (small.error) console.log("error:", small.error);

  for (const mb of SIZES_MB) {
    const result = await app.driver.executeAsyncScript(
      `const [mb, done] = arguments;
       const ipc = window.__ZELVO_IPC__;
       const post = (command, args) => fetch(ipc.endpoint + encodeURIComponent(command), {
         method: "POST", headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" }, body: JSON.stringify(args),
       });
       async function readChunks(response) {
         const reader = response.body.getReader();
         const decoder = new TextDecoder();
         const parts = [];
         for (;;) { const { done, value } = await reader.read(); if (done) break; parts.push(decoder.decode(value, { stream: true })); }
         parts.push(decoder.decode());
         return parts.join("");
       }
       (async () => {
         const unit = '{"id":1,"sku":"ABC-123","titulo":"Filtro de óleo"},';
         const payload = unit.repeat(Math.ceil((mb * 1024 * 1024) / unit.length)).slice(0, mb * 1024 * 1024);
         let t0 = performance.now();
         const saved = await post("save_app_cache", { key: "bench_payload", payload });
         if (!saved.ok) return done({ error: await saved.text() });
         const saveMs = performance.now() - t0;
         const out = {};
         for (const method of ["chunks", "text"]) {
           const runs = [];
           for (let i = 0; i < 3; i++) {
             t0 = performance.now();
             const response = await post("get_app_cache", { key: "bench_payload" });
             const text = method === "chunks" ? await readChunks(response) : await response.text();
             runs.push(performance.now() - t0);
             if (text.length !== payload.length) return done({ error: "length mismatch " + text.length });
           }
           runs.sort((a, b) => a - b);
           out[method] = runs[1];
         }
         await post("delete_app_cache", { key: "bench_payload" });
         done({ saveMs, ...out });
       })().catch((e) => done({ error: String(e) }));`,
      mb,
    );
    if (result.error) {
      console.log(`${mb} MB: error ${result.error}`);
      continue;
    }
    const rate = (ms) => ((mb / ms) * 1000).toFixed(0);
    console.log(
      `${mb} MB text result: chunked read ${result.chunks.toFixed(0)} ms (${rate(result.chunks)} MB/s), ` +
        `text() ${result.text.toFixed(0)} ms (${rate(result.text)} MB/s); page → host save ${result.saveMs.toFixed(0)} ms`,
    );
  }
} finally {
  await app.stop();
}
