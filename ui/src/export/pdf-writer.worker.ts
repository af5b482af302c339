// Writes the PDF off the page's thread: laying out thousands of tables takes seconds, and the
// window must keep painting the percentage meanwhile.
import type { TDocumentDefinitions } from "pdfmake/interfaces";
import { writePdf, type PdfOutput } from "./pdf-writer";

export interface WriterRequest {
  document: TDocumentDefinitions;
  output: PdfOutput;
}

export type WriterReply = { ok: true; result: string | Blob } | { ok: false; error: string };

self.onmessage = async (event: MessageEvent<WriterRequest>) => {
  const { document, output } = event.data;
  let reply: WriterReply;
  try {
    reply = { ok: true, result: output === "base64" ? await writePdf(document, "base64") : await writePdf(document, "blob") };
  } catch (error) {
    reply = { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  self.postMessage(reply);
};
