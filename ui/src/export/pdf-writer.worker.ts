// Writes the PDF off the page's thread: laying out thousands of tables takes seconds, and the
// window must keep painting the percentage meanwhile. The content arrives in slices (copying
// it in one message would hold the page's thread as long), then the rest of the document
// with the pictures' bytes handed over rather than copied.
import type { Content, TDocumentDefinitions } from "pdfmake/interfaces";
import { writePdf, type PdfOutput } from "./pdf-writer";

export type WriterRequest =
  | { kind: "content"; blocks: Content[] }
  | { kind: "write"; document: TDocumentDefinitions; output: PdfOutput };

export type WriterReply = { ready: true } | { ok: true; result: string | Blob } | { ok: false; error: string };

const content: Content[] = [];

self.onmessage = async (event: MessageEvent<WriterRequest>) => {
  const request = event.data;
  if (request.kind === "content") {
    for (const block of request.blocks) content.push(block);
    return;
  }
  const document = { ...request.document, content };
  let reply: WriterReply;
  try {
    reply = {
      ok: true,
      result: request.output === "base64" ? await writePdf(document, "base64") : await writePdf(document, "blob"),
    };
  } catch (error) {
    reply = { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  self.postMessage(reply);
};

self.postMessage({ ready: true } satisfies WriterReply);
