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

export async function writePdf(document: TDocumentDefinitions, output: "base64"): Promise<string>;
export async function writePdf(document: TDocumentDefinitions, output: "blob"): Promise<Blob>;
export async function writePdf(document: TDocumentDefinitions, output: PdfOutput): Promise<string | Blob> {
  const pdf = (await pdfmake()).createPdf(document);
  drainInOnePass(await pdf.getStream());
  return output === "base64" ? pdf.getBase64() : pdf.getBlob();
}
