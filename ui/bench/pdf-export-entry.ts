// What the PDF export benchmark loads into Chromium: the real export, in browser mode.
export { exportCatalogPdf } from "../src/export/pdf-export";
export { pdfFileName } from "../src/export/pdf-document";
