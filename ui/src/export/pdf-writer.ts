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

export async function writePdf(document: TDocumentDefinitions, output: "base64"): Promise<string>;
export async function writePdf(document: TDocumentDefinitions, output: "blob"): Promise<Blob>;
export async function writePdf(document: TDocumentDefinitions, output: PdfOutput): Promise<string | Blob> {
  const pdf = (await pdfmake()).createPdf(document);
  return output === "base64" ? pdf.getBase64() : pdf.getBlob();
}
