// Paths of the build and the one way every end-to-end test waits.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../../../..");
export const buildDir = resolve(repoRoot, process.env.ZELVO_BUILD_DIR ?? "build");
export const programPath = join(buildDir, "bin", "ZelvoDesktop");
export const catalogServerPath = join(buildDir, "bin", "catalog-server");
export const screenshotDir = join(buildDir, "e2e-screenshots");
export const artefactDir = join(buildDir, "e2e-artifacts");

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `check` until it answers something truthy; fails with what it waited for. */
export async function waitFor(check, what, timeoutMs = 20000, intervalMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await sleep(intervalMs);
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
}

/**
 * Reads `read` until it gives the same answer for `quietMs` in a row (a result that has
 * settled after typing), and returns it. `accept` may reject answers not worth waiting on.
 */
export async function settled(read, what, { quietMs = 400, timeoutMs = 20000, accept = () => true } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  let since = 0;
  while (Date.now() < deadline) {
    const value = await read();
    const same = JSON.stringify(value) === JSON.stringify(last);
    if (!same || !accept(value)) {
      last = value;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) {
      return value;
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what} to settle (last: ${JSON.stringify(last)})`);
}
