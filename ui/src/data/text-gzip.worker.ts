// Compresses a text that arrives in pieces into one gzip member of its UTF-8 bytes, off the
// page's thread. Messages in: { kind: "piece", piece } … { kind: "end" }; out: { kind: "done",
// gzip } (its buffer transferred) or { kind: "failed", message }.
import type { TextGzipReply, TextGzipRequest } from "./text-gzip";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<TextGzipRequest>) => void) | null;
  postMessage: (reply: TextGzipReply, transfer?: Transferable[]) => void;
};

const stream = new CompressionStream("gzip");
const writer = stream.writable.getWriter();
const collected = new Response(stream.readable).arrayBuffer();
const encoder = new TextEncoder();
// Pieces are written in order; the first failure is the answer.
let written: Promise<void> = Promise.resolve();

function fail(error: unknown): void {
  scope.postMessage({ kind: "failed", message: String(error instanceof Error ? error.message : error) });
}

scope.onmessage = (event) => {
  const request = event.data;
  if (request.kind === "piece") {
    const bytes = encoder.encode(request.piece);
    written = written.then(() => writer.write(bytes));
    return;
  }
  written
    .then(() => writer.close())
    .then(() => collected)
    .then((buffer) => scope.postMessage({ kind: "done", gzip: new Uint8Array(buffer) }, [buffer]), fail);
};
