// A large text compressed to one gzip member while it is being written: the page hands each
// piece to a worker, which encodes and compresses it on another core and hands the compressed
// bytes back as they come, so they can travel to the host while the rest is still written.
// The catalogue snapshot crosses as a seventh of its bytes, and no step holds the page long.
// (Pieces travel as strings: turning them into bytes or blobs on the page cost it two to four
// times more in WebKitGTK.)
import { nextTask } from "../search/steps";

export type TextGzipRequest = { kind: "piece"; piece: string } | { kind: "end" };
export type TextGzipReply = { kind: "chunk"; bytes: Uint8Array<ArrayBuffer> } | { kind: "done" } | { kind: "failed"; message: string };

function startTextGzipWorker(): Worker {
  return new Worker(new URL("./text-gzip.worker.ts", import.meta.url), { type: "module" });
}

/** The page's share of the work runs in slices about this long. */
const SLICE_MS = 12;

/**
 * Compresses the pieces' text into one gzip member, handing its bytes to `onChunk` in order
 * as they come (about a megabyte at a time). Resolves true once all of them have come; false
 * where this engine cannot compress in a worker or the worker fails (the caller then sends the
 * text itself, and drops what it got). Pieces are taken from the iterable one at a time, so a
 * generator that builds them is spread over the same slices.
 */
export function gzipTextPieces(
  pieces: Iterable<string>,
  onChunk: (bytes: Uint8Array<ArrayBuffer>) => void,
  startWorker: () => Worker = startTextGzipWorker,
): Promise<boolean> {
  if (typeof Worker === "undefined" || typeof CompressionStream === "undefined") return Promise.resolve(false);
  let worker: Worker;
  try {
    worker = startWorker();
  } catch {
    return Promise.resolve(false);
  }
  return new Promise<boolean>((resolve, reject) => {
    let settled = false;
    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      finish();
    };
    // A worker that cannot run at all leaves the text to travel as it is.
    worker.onerror = () => settle(() => resolve(false));
    worker.onmessage = (event: MessageEvent<TextGzipReply>) => {
      const reply = event.data;
      if (reply.kind === "chunk") {
        if (!settled) onChunk(reply.bytes);
        return;
      }
      settle(() => resolve(reply.kind === "done"));
    };
    const feed = async () => {
      let sliceStart = performance.now();
      for (const piece of pieces) {
        if (settled) return;
        worker.postMessage({ kind: "piece", piece } satisfies TextGzipRequest);
        if (performance.now() - sliceStart >= SLICE_MS) {
          await nextTask();
          sliceStart = performance.now();
        }
      }
      worker.postMessage({ kind: "end" } satisfies TextGzipRequest);
    };
    // Building the pieces failing (a value JSON cannot write) is the caller's error.
    feed().catch((error: unknown) => settle(() => reject(error)));
  });
}
