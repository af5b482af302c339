// Export of the listed products as a PDF catalogue: pictures fetched and shrunk, the document
// written by pdfmake, then saved through the host's dialog (desktop) or downloaded (browser).
import type { Content, TDocumentDefinitions } from "pdfmake/interfaces";
import { buildSettings } from "../build-settings";
import { invoke, isDesktop, Utf8Text } from "../host/invoke";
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
  type PdfImages,
  type PdfTexts,
} from "./pdf-document";
import { JPEG_QUALITY, pictureSize } from "./picture-shrink";
import type { ShrinkReply, ShrinkRequest } from "./picture-shrink.worker";
import { measureWriterPhases, writePdf, type PdfOutput, type WriterPhase } from "./pdf-writer";
import type { WriterReply, WriterRequest } from "./pdf-writer.worker";

export { JPEG_QUALITY, PICTURE_MAX_PIXELS, pictureSize } from "./picture-shrink";

export const DEFAULT_PDF_FILE_NAME = "catalogo.pdf";
export const IMAGE_FETCH_LIMIT_MS = 8000;
export const IMAGE_WORKERS = 6;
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

function decodeImage(bytes: Uint8Array, mediaType: string): Promise<HTMLImageElement | null> {
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mediaType }));
  return withinLimit(async () => {
    const image = new Image();
    image.src = address;
    await image.decode();
    return image;
  }, IMAGE_FETCH_LIMIT_MS).finally(() => URL.revokeObjectURL(address));
}

/** The page's own canvas: for engines whose workers cannot draw. */
export async function shrinkInPage(bytes: Uint8Array, mediaType: string): Promise<Uint8Array | null> {
  const image = await decodeImage(bytes, mediaType);
  if (!image || !image.naturalWidth || !image.naturalHeight) return null;
  const size = pictureSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.drawImage(image, 0, 0, size.width, size.height);
  const jpeg = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
  return jpeg?.type === "image/jpeg" ? new Uint8Array(await jpeg.arrayBuffer()) : null;
}

export type Shrink = (bytes: Uint8Array, mediaType: string) => Promise<Uint8Array | null>;

/**
 * Shrinks pictures in workers (as many as the machine has cores, up to the image workers),
 * falling back to the page's canvas for good when a worker cannot start or cannot draw.
 */
export class PictureShrinker {
  private readonly workers: { worker: Worker; busy: number }[] = [];
  private readonly pending = new Map<number, (reply: ShrinkReply | null) => void>();
  private nextId = 0;
  private inPage = false;
  private closed = false;

  constructor(count = Math.min(IMAGE_WORKERS, Math.max(1, globalThis.navigator?.hardwareConcurrency || 1))) {
    if (typeof Worker === "undefined") {
      this.inPage = true;
      return;
    }
    try {
      for (let i = 0; i < count; i++) {
        const worker = new Worker(new URL("./picture-shrink.worker.ts", import.meta.url), { type: "module" });
        worker.onmessage = (event: MessageEvent<ShrinkReply>) => this.settle(event.data.id, event.data);
        worker.onerror = () => this.fallBack();
        this.workers.push({ worker, busy: 0 });
      }
    } catch {
      this.fallBack();
    }
  }

  readonly shrink: Shrink = async (bytes, mediaType) => {
    if (this.closed) return null;
    if (!this.inPage) {
      const reply = await this.post(bytes, mediaType);
      if (reply && "jpeg" in reply) return reply.jpeg;
      this.fallBack();
    }
    return shrinkInPage(bytes, mediaType);
  };

  /** Ends the workers; a picture still on its way is dropped. */
  close(): void {
    this.closed = true;
    this.stop();
  }

  private stop(): void {
    for (const { worker } of this.workers.splice(0)) worker.terminate();
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const settle of waiting) settle(null);
  }

  private post(bytes: Uint8Array, mediaType: string): Promise<ShrinkReply | null> {
    const target = this.workers.reduce((least, candidate) => (candidate.busy < least.busy ? candidate : least));
    const id = this.nextId++;
    target.busy++;
    return new Promise<ShrinkReply | null>((resolve) => {
      this.pending.set(id, (reply) => {
        target.busy--;
        resolve(reply);
      });
      target.worker.postMessage({ id, bytes, mediaType } satisfies ShrinkRequest);
    });
  }

  private settle(id: number, reply: ShrinkReply | null): void {
    const settle = this.pending.get(id);
    this.pending.delete(id);
    settle?.(reply);
  }

  private fallBack(): void {
    this.inPage = true;
    this.stop();
  }
}

/** The picture at the address as small JPEG bytes; null on any failure. */
export async function addressPicture(address: string, shrink: Shrink = shrinkInPage): Promise<Uint8Array | null> {
  const bytes = await fetchImageBytes(address);
  if (!bytes || bytes.length === 0) return null;
  const jpeg = await withinLimit(() => shrink(bytes, imageMediaType(address)), IMAGE_FETCH_LIMIT_MS);
  return jpeg && jpeg.length > 0 ? jpeg : null;
}

/** The product's picture as small JPEG bytes; null when it has none or on any failure. */
export function productPicture(product: ProductRecord, shrink: Shrink = shrinkInPage): Promise<Uint8Array | null> {
  const address = pictureAddress(product, isProductImageReference);
  return address ? addressPicture(address, shrink) : Promise.resolve(null);
}

/**
 * Pictures of one export: shrunk in workers, and fetched and shrunk once per address, so
 * products sharing a picture share its bytes (and the PDF holds it once).
 */
function exportPictures(): { picture: (product: ProductRecord) => Promise<Uint8Array | null>; close: () => void } {
  const shrinker = new PictureShrinker();
  const byAddress = new Map<string, Promise<Uint8Array | null>>();
  return {
    picture: (product) => {
      const address = pictureAddress(product, isProductImageReference);
      if (!address) return Promise.resolve(null);
      let picture = byAddress.get(address);
      if (!picture) {
        picture = addressPicture(address, shrinker.shrink);
        byAddress.set(address, picture);
      }
      return picture;
    },
    close: () => shrinker.close(),
  };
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

/** Awaits a turn of the page once `sliceMs` have passed since the last one. */
export function pageSlices(sliceMs = 16): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < sliceMs) return;
    await yieldToPage();
    since = performance.now();
  };
}

export interface PdfWriter {
  /** The PDF as Base64 text (as its bytes where a worker wrote it). */
  base64(document: TDocumentDefinitions): Promise<string | Utf8Text>;
  blob(document: TDocumentDefinitions): Promise<Blob>;
}

/** Every distinct buffer under the document's pictures: handed to the worker, not copied. */
function pictureBuffers(document: TDocumentDefinitions): ArrayBuffer[] {
  const buffers = new Set<ArrayBuffer>();
  for (const image of Object.values((document.images ?? {}) as PdfImages))
    if (image instanceof Uint8Array && image.buffer instanceof ArrayBuffer) buffers.add(image.buffer);
  return [...buffers];
}

/** Content per message to the writer: each copy stays a short task of the page. */
const BLOCKS_PER_MESSAGE = 200;

/**
 * The writer's worker, started ahead of the write: it loads pdfmake and the fonts (seconds in
 * WebKit) while the pictures are fetched. A worker that cannot start or load leaves the write
 * to the page.
 */
class WriterWorker {
  private readonly worker: Worker;
  /** True once the worker's script runs; false when it failed before. */
  private readonly started: Promise<boolean>;
  private onReply: ((reply: WriterReply) => void) | null = null;
  private onFailure: ((error: Error) => void) | null = null;

  constructor() {
    this.worker = new Worker(new URL("./pdf-writer.worker.ts", import.meta.url), { type: "module" });
    this.started = new Promise<boolean>((resolve) => {
      this.worker.onmessage = (event: MessageEvent<WriterReply>) => {
        if ("ready" in event.data) resolve(true);
        else this.onReply?.(event.data);
      };
      this.worker.onerror = (event) => {
        resolve(false);
        this.onFailure?.(new Error(event.message || "Falha no gerador de PDF"));
      };
    });
  }

  /** The PDF; null when the worker never started (nothing was handed to it). */
  async write(document: TDocumentDefinitions, output: PdfOutput): Promise<Utf8Text | Blob | null> {
    // Only a running worker gets the pictures: handed over, they are gone from the page.
    if (!(await this.started)) return null;
    return new Promise<Utf8Text | Blob>((resolve, reject) => {
      this.onReply = (reply) => {
        if ("phases" in reply) measureWriterPhases(reply.phases);
        if ("ok" in reply && reply.ok) resolve(ArrayBuffer.isView(reply.result) ? new Utf8Text(reply.result) : reply.result);
        else reject(new Error("error" in reply ? reply.error : "Falha no gerador de PDF"));
      };
      this.onFailure = reject;
      const send = async () => {
        const content = Array.isArray(document.content) ? (document.content as Content[]) : [document.content];
        for (let at = 0; at < content.length; at += BLOCKS_PER_MESSAGE) {
          this.worker.postMessage({ kind: "content", blocks: content.slice(at, at + BLOCKS_PER_MESSAGE) } satisfies WriterRequest);
          await yieldToPage();
        }
        const rest = { ...document, content: [] };
        this.worker.postMessage({ kind: "write", document: rest, output } satisfies WriterRequest, pictureBuffers(document));
      };
      send().catch(reject);
    });
  }

  close(): void {
    this.worker.terminate();
  }
}

/**
 * The pdfmake writer of one export, its worker started at once; close() ends the worker. Writes
 * in the page where no worker can run it.
 */
export function startPdfWriter(): PdfWriter & { close(): void } {
  let worker: WriterWorker | null = null;
  if (typeof Worker !== "undefined") {
    try {
      worker = new WriterWorker();
    } catch {
      worker = null;
    }
  }
  const write = async (document: TDocumentDefinitions, output: PdfOutput): Promise<string | Utf8Text | Blob> => {
    const written = worker ? await worker.write(document, output) : null;
    if (written !== null) return written;
    const phases: WriterPhase[] = [];
    try {
      return output === "base64" ? await writePdf(document, "base64", phases) : await writePdf(document, "blob", phases);
    } finally {
      measureWriterPhases(phases);
    }
  };
  return {
    base64: async (document) => (await write(document, "base64")) as string | Utf8Text,
    blob: async (document) => (await write(document, "blob")) as Blob,
    close: () => worker?.close(),
  };
}

async function writeOnce<T>(use: (writer: PdfWriter) => Promise<T>): Promise<T> {
  const writer = startPdfWriter();
  try {
    return await use(writer);
  } finally {
    writer.close();
  }
}

/** A writer that starts its worker when asked to write. */
export const pdfmakeWriter: PdfWriter = {
  base64: (document) => writeOnce((writer) => writer.base64(document)),
  blob: (document) => writeOnce((writer) => writer.blob(document)),
};

/**
 * Marks the end of each step of an export as a User Timing measure ("pdf-export:pictures" and
 * so on, from the previous step's end), for the benchmarks.
 */
function exportSteps(): (name: string) => void {
  let start = performance.now();
  return (name) => {
    const end = performance.now();
    try {
      performance.measure(`pdf-export:${name}`, { start, end });
    } catch {
      // Timing is only ever informative.
    }
    start = end;
  };
}

export interface ExportOptions {
  fileName?: string;
  onProgress?: (percent: number) => void;
  // Seams for tests; the real writer, picture pipeline and public site by default.
  writer?: PdfWriter;
  picture?: (product: ProductRecord) => Promise<Uint8Array | null>; // JPEG bytes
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
    background: loadBackground = backgroundDataUrl,
    webBase = buildSettings.webBase,
    desktop = isDesktop(),
  } = options;
  const report = (percent: number) => options.onProgress?.(wholePercent(percent));

  report(0);
  const step = exportSteps();
  // Ours starts now, so that pdfmake loads in its worker while the pictures are fetched.
  const ownWriter = options.writer ? null : startPdfWriter();
  const writer = options.writer ?? ownWriter!;
  try {
    const accent = accentColor(company);
    const layout = readText(company.layout_pdf);
    const background = layout !== "" ? await loadBackground(layout) : null;
    step("background");
    report(5);
    await yieldToPage();

    const pipeline = options.picture ? null : exportPictures();
    const picture = options.picture ?? pipeline!.picture;
    const pictures: (Uint8Array | null)[] = new Array(products.length).fill(null);
    let done = 0;
    try {
      await forEachWithWorkers(products, IMAGE_WORKERS, async (product, index) => {
        pictures[index] = await picture(product);
        done++;
        report(5 + (85 * done) / products.length);
      });
    } finally {
      pipeline?.close();
    }

    report(92);
    step("pictures");
    await yieldToPage();
    // The same bytes (one picture shared by several products) get one name, so one image.
    const images: PdfImages = {};
    const names = new Map<Uint8Array, string>();
    const pictureName = (bytes: Uint8Array | null): string | null => {
      if (!bytes) return null;
      let name = names.get(bytes);
      if (!name) {
        name = `picture${names.size}`;
        names.set(bytes, name);
        images[name] = bytes;
      }
      return name;
    };
    const blocks: Content[] = [];
    const slice = pageSlices();
    for (let index = 0; index < products.length; index++) {
      const product = products[index];
      const link = productLink(product, company, webBase);
      blocks.push(productBlock({ product, picture: pictureName(pictures[index]), link, accent, texts }));
      await slice();
    }
    const document = catalogDocument(blocks, background, images);
    step("document");

    if (desktop) {
      const base64 = await writer.base64(document);
      step("writer");
      await invoke<boolean>("save_pdf", { fileName, base64 });
    } else {
      const blob = await writer.blob(document);
      step("writer");
      downloadBlob(blob, fileName);
    }
    step("save");
    report(100);
  } finally {
    ownWriter?.close();
  }
}
