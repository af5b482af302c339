// A large text compressed to one gzip member while it is being written: the page hands each
// piece to a worker, which encodes and compresses it on another core. The catalogue snapshot
// crosses to the host as a seventh of its bytes, and no step holds the page long. (Pieces
// travel as strings: turning them into bytes or blobs on the page cost it two to four times
// more in WebKitGTK.)
import { nextTask } from "../search/steps";

export type TextGzipRequest = { kind: "piece"; piece: string } | { kind: "end" };
export type TextGzipReply = { kind: "done"; gzip: Uint8Array } | { kind: "failed"; message: string };

function startTextGzipWorker(): Worker {
  return new Worker(new URL("./text-gzip.worker.ts", import.meta.url), { type: "module" });
}

/** The page's share of the work runs in slices about this long. */
const SLICE_MS = 12;

/**
 * The pieces' text as one gzip member, or null where this engine cannot compress in a worker
 * (the caller then sends the text itself). Pieces are taken from the iterable one at a time,
 * so a generator that builds them is spread over the same slices.
 */
export function gzipTextPieces(pieces: Iterable<string>, startWorker: () => Worker = startTextGzipWorker): Promise<Uint8Array | null> {
  if (typeof Worker === "undefined" || typeof CompressionStream === "undefined") return Promise.resolve(null);
  let worker: Worker;
  try {
    worker = startWorker();
  } catch {
    return Promise.resolve(null);
  }
  return new Promise<Uint8Array | null>((resolve, reject) => {
    let settled = false;
    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      finish();
    };
    // A worker that cannot run at all leaves the text to travel as it is.
    worker.onerror = () => settle(() => resolve(null));
    worker.onmessage = (event: MessageEvent<TextGzipReply>) => {
      const reply = event.data;
      settle(() => (reply.kind === "done" ? resolve(reply.gzip) : resolve(null)));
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
