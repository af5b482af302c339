// Compresses a text that arrives in pieces (UTF-8 blobs) into one gzip member, off the page's
// thread. Messages in: { kind: "piece", piece: Blob } … { kind: "end" }; out: { kind: "done",
// gzip } (its buffer transferred) or { kind: "failed", message }.
import type { TextGzipReply, TextGzipRequest } from "./text-gzip";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<TextGzipRequest>) => void) | null;
  postMessage: (reply: TextGzipReply, transfer?: Transferable[]) => void;
};

const stream = new CompressionStream("gzip");
const writer = stream.writable.getWriter();
const collected = new Response(stream.readable).arrayBuffer();
// Pieces are written in order; the first failure is the answer.
let written: Promise<void> = Promise.resolve();

function fail(error: unknown): void {
  scope.postMessage({ kind: "failed", message: String(error instanceof Error ? error.message : error) });
}

scope.onmessage = (event) => {
  const request = event.data;
  if (request.kind === "piece") {
    written = written.then(async () => writer.write(new Uint8Array(await request.piece.arrayBuffer())));
    return;
  }
  written
    .then(() => writer.close())
    .then(() => collected)
    .then((buffer) => scope.postMessage({ kind: "done", gzip: new Uint8Array(buffer) }, [buffer]), fail);
};
