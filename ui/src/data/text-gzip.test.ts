import { gunzipSync } from "node:zlib";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { gzipTextPieces } from "./text-gzip";

// The real worker module, run in this thread behind a Worker-shaped object: messages cross
// asynchronously both ways, as between threads.
function inThreadWorker(): Worker {
  const page = { onmessage: null as ((event: MessageEvent) => void) | null, onerror: null as (() => void) | null };
  const scope = {
    onmessage: null as ((event: MessageEvent) => void) | null,
    postMessage: (data: unknown) => setTimeout(() => page.onmessage?.({ data } as MessageEvent)),
  };
  const pending: unknown[] = [];
  vi.resetModules();
  vi.stubGlobal("self", scope);
  const loaded = import("./text-gzip.worker").then(() => pending.splice(0).forEach((data) => scope.onmessage?.({ data } as MessageEvent)));
  return Object.assign(page, {
    postMessage: (data: unknown) => {
      if (scope.onmessage) setTimeout(() => scope.onmessage?.({ data } as MessageEvent));
      else pending.push(data);
    },
    terminate: () => void loaded,
  }) as unknown as Worker;
}

// A worker that answers each piece with the given replies (or fails to start).
function scriptedWorker(replies: unknown[], crash = false): Worker {
  const worker = {
    onmessage: null as ((event: MessageEvent) => void) | null,
    onerror: null as (() => void) | null,
    terminated: false,
    postMessage: (request: { kind: string }) => {
      if (request.kind !== "end") return;
      setTimeout(() => {
        if (crash) worker.onerror?.();
        for (const data of replies) worker.onmessage?.({ data } as MessageEvent);
      });
    },
    terminate: () => void (worker.terminated = true),
  };
  return worker as unknown as Worker;
}

describe("gzipTextPieces", () => {
  // The page's side only asks whether workers exist; each test hands in its own.
  beforeEach(() => vi.stubGlobal("Worker", class {}));
  afterEach(() => vi.unstubAllGlobals());

  it("hands on one gzip member of the pieces' UTF-8 text, in chunks of about a megabyte, in order", async () => {
    // Text that compresses poorly, so the member spans several chunks.
    let seed = 7;
    const random = () => (seed = (seed * 48271) % 2147483647);
    const pieces = Array.from({ length: 40 }, (_, i) => `{"id":${i},"nome":"Peça … 🚗 ${Array.from({ length: 30000 }, () => random().toString(36)).join("")}"}`);
    const chunks: Uint8Array[] = [];
    await expect(gzipTextPieces(pieces, (bytes) => chunks.push(bytes), inThreadWorker)).resolves.toBe(true);
    expect(chunks.length).toBeGreaterThan(2);
    for (const chunk of chunks.slice(0, -1)) expect(chunk.length).toBeGreaterThanOrEqual(1024 * 1024);
    const text = new TextDecoder().decode(gunzipSync(Buffer.concat(chunks)));
    expect(text === pieces.join("")).toBe(true);
  });

  it.each([
    { what: "the worker reports a failure", worker: () => scriptedWorker([{ kind: "chunk", bytes: new Uint8Array([1]) }, { kind: "failed", message: "x" }, { kind: "chunk", bytes: new Uint8Array([2]) }]) },
    { what: "the worker crashes", worker: () => scriptedWorker([{ kind: "chunk", bytes: new Uint8Array([2]) }], true) },
    {
      what: "no worker can start",
      worker: () => {
        throw new Error("no workers here");
      },
    },
  ])("resolves false and hands on nothing more when $what", async ({ worker }) => {
    const chunks: number[] = [];
    await expect(gzipTextPieces(["a", "b"], (bytes) => chunks.push(...bytes), worker)).resolves.toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(chunks.length).toBeLessThanOrEqual(1);
  });

  it("rejects with the error of a piece that cannot be written", async () => {
    function* pieces() {
      yield "a";
      throw new TypeError("cyclic value");
    }
    await expect(gzipTextPieces(pieces(), () => undefined, () => scriptedWorker([]))).rejects.toThrow("cyclic value");
  });
});
