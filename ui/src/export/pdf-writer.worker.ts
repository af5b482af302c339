// Writes the PDF off the page's thread: laying out thousands of tables takes seconds, and the
// window must keep painting the percentage meanwhile. The content arrives in slices (copying
// it in one message would hold the page's thread as long), then the rest of the document
// with the pictures' bytes handed over rather than copied.
import type { Content, TDocumentDefinitions } from "pdfmake/interfaces";
import { preparePdfWriter, writePdf, type PdfOutput, type WriterPhase } from "./pdf-writer";

export type WriterRequest =
  | { kind: "content"; blocks: Content[] }
  | { kind: "write"; document: TDocumentDefinitions; output: PdfOutput };

export type WriterReply =
  | { ready: true }
  | { ok: true; result: string | Blob; phases: WriterPhase[] }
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
  try {
    reply = {
      ok: true,
      result: request.output === "base64" ? await writePdf(document, "base64", phases) : await writePdf(document, "blob", phases),
      phases,
    };
  } catch (error) {
    reply = { ok: false, error: error instanceof Error ? error.message : String(error), phases };
  }
  self.postMessage(reply);
};

// Started with the export: the writer loads while the pictures are fetched.
preparePdfWriter();
self.postMessage({ ready: true } satisfies WriterReply);
