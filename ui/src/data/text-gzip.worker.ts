// Compresses a text that arrives in pieces into one gzip member of its UTF-8 bytes, off the
// page's thread. Messages in: { kind: "piece", piece } … { kind: "end" }; out: { kind: "chunk",
// bytes } (in order, about a megabyte each, buffers transferred) … { kind: "done" }, or
// { kind: "failed", message }.
import type { TextGzipReply, TextGzipRequest } from "./text-gzip";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<TextGzipRequest>) => void) | null;
  postMessage: (reply: TextGzipReply, transfer?: Transferable[]) => void;
};

const CHUNK_BYTES = 1024 * 1024;

const stream = new CompressionStream("gzip");
const writer = stream.writable.getWriter();
const encoder = new TextEncoder();

// The compressed bytes are read as they come and handed on in chunks of about CHUNK_BYTES.
async function handOn(): Promise<void> {
  const reader = stream.readable.getReader();
  let held: Uint8Array[] = [];
  let size = 0;
  const flush = () => {
    if (size === 0) return;
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of held) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    held = [];
    size = 0;
    scope.postMessage({ kind: "chunk", bytes }, [bytes.buffer]);
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    held.push(value);
    size += value.length;
    if (size >= CHUNK_BYTES) flush();
  }
  flush();
}
const handedOn = handOn();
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
    .then(() => handedOn)
    .then(() => scope.postMessage({ kind: "done" }), fail);
};
