// Export of the listed products as a PDF catalogue: pictures fetched and shrunk, the document
// written by pdfmake, then saved through the host's dialog (desktop) or downloaded (browser).
import type { TDocumentDefinitions } from "pdfmake/interfaces";
import { buildSettings } from "../build-settings";
import { invoke, isDesktop } from "../host/invoke";
import { downloadBytes, imageExtension, isProductImageReference } from "../data/image-cache";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import { readText } from "../records/read";
import {
  accentColor,
  catalogDocument,
  pictureAddress,
  productBlock,
  productLink,
  wholePercent,
  type PdfTexts,
} from "./pdf-document";
import { writePdf, type PdfOutput } from "./pdf-writer";
import type { WriterReply, WriterRequest } from "./pdf-writer.worker";

export const DEFAULT_PDF_FILE_NAME = "catalogo.pdf";
export const IMAGE_FETCH_LIMIT_MS = 8000;
export const IMAGE_WORKERS = 6;
export const PICTURE_MAX_PIXELS = 300;
export const JPEG_QUALITY = 0.85;
const OBJECT_ADDRESS_LIFETIME_MS = 1500;

const MEDIA_TYPES: Record<string, string> = { ".png": "image/png", ".webp": "image/webp", ".gif": "image/gif" };

/** Media type of a picture by its address's extension; JPEG for any other. */
export function imageMediaType(address: string): string {
  return MEDIA_TYPES[imageExtension(address, "")] ?? "image/jpeg";
}

/** Lets the page paint and handle input before the next step. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The promise's value, or null when it fails or takes longer than `ms`. */
export async function withinLimit<T>(work: (signal: AbortSignal) => Promise<T>, ms: number): Promise<T | null> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => {
    timer = setTimeout(() => {
      controller.abort();
      resolve(null);
    }, ms);
  });
  try {
    return await Promise.race([work(controller.signal).catch(() => null), late]);
  } finally {
    clearTimeout(timer);
  }
}

/** Bytes of a picture: remote addresses through `downloadBytes`, others by the page's fetch. */
export function fetchImageBytes(address: string): Promise<Uint8Array | null> {
  return withinLimit(async (signal) => {
    if (/^https?:/i.test(address)) return downloadBytes(address);
    const response = await fetch(address, { signal });
    if (!response.ok) return null;
    return new Uint8Array(await response.arrayBuffer());
  }, IMAGE_FETCH_LIMIT_MS);
}

function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let at = 0; at < bytes.length; at += chunk)
    binary += String.fromCharCode(...bytes.subarray(at, at + chunk));
  return btoa(binary);
}

/** The background bytes as a data URL typed by the address; null without bytes. */
export async function backgroundDataUrl(address: string): Promise<string | null> {
  const bytes = await fetchImageBytes(address);
  if (!bytes || bytes.length === 0) return null;
  return `data:${imageMediaType(address)};base64,${bytesToBase64(bytes)}`;
}

/** Scale factor that brings the longer side to at most the limit, never enlarging. */
export function pictureSize(width: number, height: number): { width: number; height: number } {
  const factor = Math.min(PICTURE_MAX_PIXELS / width, PICTURE_MAX_PIXELS / height, 1);
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

function decodeImage(bytes: Uint8Array, mediaType: string): Promise<HTMLImageElement | null> {
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mediaType }));
  return withinLimit(async () => {
    const image = new Image();
    image.src = address;
    await image.decode();
    return image;
  }, IMAGE_FETCH_LIMIT_MS).finally(() => URL.revokeObjectURL(address));
}

/** The product's picture as a small JPEG data URL; null on any failure. */
export async function productPicture(product: ProductRecord): Promise<string | null> {
  try {
    const address = pictureAddress(product, isProductImageReference);
    if (!address) return null;
    const bytes = await fetchImageBytes(address);
    if (!bytes || bytes.length === 0) return null;
    const image = await decodeImage(bytes, imageMediaType(address));
    if (!image || !image.naturalWidth || !image.naturalHeight) return null;
    const size = pictureSize(image.naturalWidth, image.naturalHeight);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.drawImage(image, 0, 0, size.width, size.height);
    const data = canvas.toDataURL("image/jpeg", JPEG_QUALITY);
    return data.startsWith("data:image/jpeg") ? data : null;
  } catch {
    return null;
  }
}

/** Runs `task` over every item, `workers` at a time, sharing one cursor. */
export async function forEachWithWorkers<T>(
  items: readonly T[],
  workers: number,
  task: (item: T, index: number) => Promise<void>,
): Promise<void> {
  let cursor = 0;
  const worker = async () => {
    while (cursor < items.length) {
      const index = cursor++;
      await task(items[index], index);
      await yieldToPage();
    }
  };
  await Promise.all(Array.from({ length: Math.min(workers, items.length) }, worker));
}

export interface PdfWriter {
  base64(document: TDocumentDefinitions): Promise<string>;
  blob(document: TDocumentDefinitions): Promise<Blob>;
}

/** Runs the writer in a worker; null when no worker can be started here. */
function writeInWorker(document: TDocumentDefinitions, output: PdfOutput): Promise<string | Blob> | null {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./pdf-writer.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
  return new Promise<string | Blob>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<WriterReply>) => {
      worker.terminate();
      if (event.data.ok) resolve(event.data.result);
      else reject(new Error(event.data.error));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new WorkerUnavailable(event.message));
    };
    worker.postMessage({ document, output } satisfies WriterRequest);
  });
}

class WorkerUnavailable extends Error {}

/** The writer in a worker, or in the page where a worker cannot load it. */
async function write(document: TDocumentDefinitions, output: PdfOutput): Promise<string | Blob> {
  const inWorker = typeof Worker === "undefined" ? null : writeInWorker(document, output);
  if (inWorker) {
    try {
      return await inWorker;
    } catch (error) {
      if (!(error instanceof WorkerUnavailable)) throw error;
    }
  }
  return output === "base64" ? writePdf(document, "base64") : writePdf(document, "blob");
}

export const pdfmakeWriter: PdfWriter = {
  base64: async (document) => (await write(document, "base64")) as string,
  blob: async (document) => (await write(document, "blob")) as Blob,
};

export interface ExportOptions {
  fileName?: string;
  onProgress?: (percent: number) => void;
  // Seams for tests; the real writer, picture pipeline and public site by default.
  writer?: PdfWriter;
  picture?: (product: ProductRecord) => Promise<string | null>;
  background?: (address: string) => Promise<string | null>;
  webBase?: string;
  desktop?: boolean;
}

function downloadBlob(blob: Blob, fileName: string): void {
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), OBJECT_ADDRESS_LIFETIME_MS);
}

/** Builds the catalogue of `products` and hands it over; rejects on any failure. */
export async function exportCatalogPdf(
  products: readonly ProductRecord[],
  company: CompanyRecord,
  texts: PdfTexts,
  options: ExportOptions = {},
): Promise<void> {
  if (products.length === 0) return;
  const {
    fileName = DEFAULT_PDF_FILE_NAME,
    writer = pdfmakeWriter,
    picture = productPicture,
    background: loadBackground = backgroundDataUrl,
    webBase = buildSettings.webBase,
    desktop = isDesktop(),
  } = options;
  const report = (percent: number) => options.onProgress?.(wholePercent(percent));

  report(0);
  const accent = accentColor(company);
  const layout = readText(company.layout_pdf);
  const background = layout !== "" ? await loadBackground(layout) : null;
  report(5);
  await yieldToPage();

  const pictures: (string | null)[] = new Array(products.length).fill(null);
  let done = 0;
  await forEachWithWorkers(products, IMAGE_WORKERS, async (product, index) => {
    pictures[index] = await picture(product);
    done++;
    report(5 + (85 * done) / products.length);
  });

  report(92);
  await yieldToPage();
  const blocks = products.map((product, index) =>
    productBlock({ product, picture: pictures[index], link: productLink(product, company, webBase), accent, texts }),
  );
  const document = catalogDocument(blocks, background);

  if (desktop) {
    const base64 = await writer.base64(document);
    await invoke<boolean>("save_pdf", { fileName, base64 });
  } else {
    downloadBlob(await writer.blob(document), fileName);
  }
  report(100);
}
