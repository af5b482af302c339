// pdfmake with Roboto (its four faces from the bundled font files) and the catalogue's table
// frame. Loaded on first use: the writer and its fonts are most of a megabyte.
import type { TDocumentDefinitions } from "pdfmake/interfaces";
import { catalogTableLayouts } from "./pdf-document";

export type PdfOutput = "base64" | "blob";

let loaded: Promise<typeof import("pdfmake/build/pdfmake")> | null = null;

function pdfmake() {
  loaded ??= Promise.all([import("pdfmake/build/pdfmake"), import("pdfmake/build/vfs_fonts")]).then(
    ([{ default: pdfMake }, { default: vfs }]) => {
      pdfMake.addVirtualFileSystem(vfs);
      pdfMake.addTableLayouts(catalogTableLayouts);
      return pdfMake;
    },
  );
  return loaded;
}

/** The parts of pdfkit's browser stream that hand out its buffered chunks. */
export interface ChunkStream {
  _buffer: unknown[];
  _flowing: boolean;
  _finished: boolean;
  _endEmitted: boolean;
  _drain: () => void;
  emit(event: string, ...args: unknown[]): boolean;
}

function isChunkStream(stream: object): stream is ChunkStream {
  const candidate = stream as Partial<ChunkStream>;
  return Array.isArray(candidate._buffer) && typeof candidate._drain === "function" && typeof candidate.emit === "function";
}

/**
 * pdfkit's browser stream buffers every chunk until the PDF is read, then hands them out one
 * `shift()` at a time: quadratic in their number, minutes for a catalogue of thousands of
 * products. This hands out the same chunks, in order, in one pass. A stream of another shape
 * (a different pdfkit) is left as it is.
 */
export function drainInOnePass(stream: object): void {
  if (!isChunkStream(stream)) return;
  stream._drain = function (this: ChunkStream) {
    while (this._flowing && this._buffer.length > 0) {
      const chunks = this._buffer;
      this._buffer = [];
      let at = 0;
      while (this._flowing && at < chunks.length) this.emit("data", chunks[at++]);
      // Paused by a listener: keep the rest, ahead of anything pushed meanwhile.
      if (at < chunks.length) this._buffer = chunks.slice(at).concat(this._buffer);
    }
    if (this._flowing && this._finished && !this._endEmitted) {
      this._endEmitted = true;
      this.emit("end");
    }
  };
}

/** Starts loading the writer and its fonts, so that a later write need not wait for them. */
export function preparePdfWriter(): void {
  pdfmake().catch(() => {
    // The write that follows reports the failure.
  });
}

interface NativeBase64 {
  toBase64?: () => string;
}

/**
 * The engine's own Base64 of the bytes where it has one: pdfmake's encodes in script, over a
 * second of a catalogue's export in JavaScriptCore.
 */
export function nativeBase64(bytes: Uint8Array): string | null {
  const encode = (bytes as NativeBase64).toBase64;
  return typeof encode === "function" ? encode.call(bytes) : null;
}

/** A step of one write on the epoch clock (comparable across the page and its workers). */
export interface WriterPhase {
  name: string;
  start: number;
  end: number;
}

const epochNow = () => performance.timeOrigin + performance.now();

/**
 * Records the writer's steps as User Timing measures of this thread ("pdf-writer:load",
 * "pdf-writer:layout", "pdf-writer:output"), so benchmarks can split the time.
 */
export function measureWriterPhases(phases: readonly WriterPhase[]): void {
  if (typeof performance === "undefined" || typeof performance.measure !== "function") return;
  for (const { name, start, end } of phases) {
    try {
      performance.measure(`pdf-writer:${name}`, { start: start - performance.timeOrigin, end: end - performance.timeOrigin });
    } catch {
      // Timing is only ever informative.
    }
  }
}

export async function writePdf(document: TDocumentDefinitions, output: "base64", phases?: WriterPhase[]): Promise<string>;
export async function writePdf(document: TDocumentDefinitions, output: "blob", phases?: WriterPhase[]): Promise<Blob>;
export async function writePdf(document: TDocumentDefinitions, output: PdfOutput, phases: WriterPhase[] = []): Promise<string | Blob> {
  let start = epochNow();
  const step = (name: string) => {
    const end = epochNow();
    phases.push({ name, start, end });
    start = end;
  };
  const maker = await pdfmake();
  step("load");
  const pdf = maker.createPdf(document);
  drainInOnePass(await pdf.getStream());
  step("layout");
  const written = output === "base64" ? (nativeBase64(await pdf.getBuffer()) ?? (await pdf.getBase64())) : await pdf.getBlob();
  step("output");
  return written;
}
