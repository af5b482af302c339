// Reliability figure: random command names and argument shapes sent through the real bridge of
// the real program. Prints how many were answered (and how), and whether the program survived.
// Not part of CI. After a build:
//   scripts/with-desktop-session node ui/bench/bridge-random-commands.mjs [count=10000]
import { openProgram } from "../tests/e2e/lib/harness.mjs";

const COUNT = Number(process.argv[2] ?? 10000);

// Commands whose real effect leaves the test's world: ending the process, opening the browser,
// reaching out to the network. Their names still go through with a changed spelling below.
const LEFT_OUT = new Set(["plugin:process|exit", "plugin:process|restart", "plugin:opener|open_url", "http_request", "download_remote_bytes", "download_cache_file"]);
const REAL = [
  "get_app_cache", "save_app_cache", "delete_app_cache", "recover_install_profile_from_cache",
  "read_install_sidecar_profile", "write_install_sidecar_profile", "refresh_company_icon",
  "get_company_brand_dir", "get_company_brand_asset_path", "save_company_brand_asset",
  "get_catalog_list", "save_catalog_list", "has_catalog_list", "save_cache_file",
  "get_cache_file_path", "cache_file_exists", "resolve_cache_file", "clear_asset_cache",
  "claim_update_target", "plugin:window|set_title", "plugin:app|version",
  ...LEFT_OUT,
];

const app = await openProgram();
try {
  await app.driver.manage().setTimeouts({ script: 30 * 60 * 1000 });
  const figures = await app.driver.executeAsyncScript(
    `const [count, real, leftOut, done] = arguments;
     const ipc = window.__ZELVO_IPC__;
     let seed = 20261216;
     const rand = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
     const pick = (list) => list[Math.floor(rand() * list.length)];
     const chars = "abcdefghijklmnopqrstuvwxyz_|:/.%\\\\ \\u00e9\\u4e2d\\u{1F600}\\u0000\\"'<>{}[]0123456789";
     const text = (max) => Array.from({ length: Math.floor(rand() * max) }, () => pick([...chars])).join("");
     const name = () => {
       const r = rand();
       if (r < 0.3) return text(40);
       if (r < 0.4) return "plugin:" + text(12) + "|" + text(12);
       if (r < 0.5) return pick(real) + pick(["", " ", "x", "|", "/", "%00", "\\u0000"]).replace(/^$/, "_");
       if (r < 0.55) return "../".repeat(1 + Math.floor(rand() * 5)) + text(10);
       if (r < 0.6) return "a".repeat(1 + Math.floor(rand() * 5000));
       const real_ = pick(real);
       return leftOut.includes(real_) ? real_.toUpperCase() : real_;
     };
     const value = (depth = 0) => {
       const r = rand();
       if (depth > 3 || r < 0.15) return pick([null, true, false, 0, -1, 1e308, -0.5, 2 ** 53]);
       if (r < 0.45) return pick([text(20), "", "/etc/passwd", "../../../../etc/shadow", "asset://localhost/x", "\\u0000", "x".repeat(70000)]);
       if (r < 0.7) return Array.from({ length: Math.floor(rand() * 4) }, () => value(depth + 1));
       const o = {};
       for (let i = Math.floor(rand() * 4); i > 0; i--) o[pick(["key", "value", "path", "url", "iconPath", "title", "fileName", "bytes", text(6)])] = value(depth + 1);
       return o;
     };
     const body = () => {
       const r = rand();
       if (r < 0.1) return text(30);                       // not JSON at all
       if (r < 0.15) return "";                            // empty
       if (r < 0.2) return JSON.stringify(value()).slice(0, 5); // cut JSON
       return JSON.stringify(value());
     };
     const figures = { answered: 0, ok: 0, error: 0, errorWithoutText: 0, failedFetch: 0, statuses: {} };
     (async () => {
       for (let i = 0; i < count; i++) {
         try {
           const r = await fetch(ipc.endpoint + encodeURIComponent(name()), {
             method: "POST",
             headers: { "X-Zelvo-Ipc": ipc.token, "Content-Type": "application/json" },
             body: body(),
           });
           const answer = await r.text();
           figures.answered++;
           figures.statuses[r.status] = (figures.statuses[r.status] ?? 0) + 1;
           if (r.ok) figures.ok++;
           else if (answer.trim()) figures.error++;
           else figures.errorWithoutText++;
         } catch (e) {
           figures.failedFetch++;
         }
       }
       done(figures);
     })();`,
    COUNT,
    REAL,
    [...LEFT_OUT],
  );
  const version = await app.driver.executeAsyncScript(
    `const done = arguments[0]; const ipc = window.__ZELVO_IPC__;
     fetch(ipc.endpoint + "plugin%3Aapp%7Cversion", { method: "POST", headers: { "X-Zelvo-Ipc": ipc.token }, body: "{}" })
       .then((r) => r.text()).then(done, (e) => done("failed: " + e));`,
  );
  console.log(`${COUNT} random commands through the bridge:`);
  console.log(`  answered:                 ${figures.answered}`);
  console.log(`  answered with an error:   ${figures.error} (statuses ${JSON.stringify(figures.statuses)})`);
  console.log(`  error without a text:     ${figures.errorWithoutText}`);
  console.log(`  answered as success:      ${figures.ok} (real commands whose arguments happened to fit)`);
  console.log(`  requests that failed:     ${figures.failedFetch}`);
  console.log(`  program still answering:  ${version}`);
} finally {
  await app.stop();
}
