// Writes the PDF off the page's thread: laying out thousands of tables takes seconds, and the
// window must keep painting the percentage meanwhile. The content arrives in slices (copying
// it in one message would hold the page's thread as long), then the rest of the document
// with the pictures' bytes handed over rather than copied. A Base64 PDF comes back as the
// text's bytes.
import type { Content, TDocumentDefinitions } from "pdfmake/interfaces";
import { preparePdfWriter, writePdf, type PdfOutput, type WriterPhase } from "./pdf-writer";

export type WriterRequest =
  | { kind: "content"; blocks: Content[] }
  | { kind: "write"; document: TDocumentDefinitions; output: PdfOutput };

export type WriterReply =
  | { ready: true }
  | { ok: true; result: Uint8Array<ArrayBuffer> | Blob; phases: WriterPhase[] }
  | { ok: false; error: string; phases: WriterPhase[] };

const content: Content[] = [];

self.onmessage = async (event: MessageEvent<WriterRequest>) => {
  const request = event.data;
  if (request.kind === "content") {
    for (const block of request.blocks) content.push(block);
    return;
  }
  const document = { ...request.document, content };
  let reply: WriterReply;
  const phases: WriterPhase[] = [];
  const transfer: Transferable[] = [];
  try {
    let result: Uint8Array<ArrayBuffer> | Blob;
    if (request.output === "base64") {
      // The Base64 text as bytes, handed over rather than copied: the page sends them on to
      // the host without ever holding tens of megabytes of text.
      result = new TextEncoder().encode(await writePdf(document, "base64", phases));
      transfer.push(result.buffer);
    } else {
      result = await writePdf(document, "blob", phases);
    }
    reply = { ok: true, result, phases };
  } catch (error) {
    reply = { ok: false, error: error instanceof Error ? error.message : String(error), phases };
  }
  self.postMessage(reply, { transfer });
};

// Started with the export: the writer loads while the pictures are fetched.
preparePdfWriter();
self.postMessage({ ready: true } satisfies WriterReply);
