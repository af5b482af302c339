// The printable catalogue as a pdfmake document description: one framed table per product
// over the company's page design. React-free and DOM-free, so it can be built anywhere.
import { decodeHTML } from "entities";
import type { Content, ContentImage, ContentText, CustomTableLayout, TDocumentDefinitions } from "pdfmake/interfaces";
import { companyShortName, type CompanyRecord } from "../records/company";
import {
  productApplications,
  productImages,
  type AdditionalEntry,
  type ApplicationEntry,
  type OemEntry,
  type ProductRecord,
} from "../records/product";
import { readText, upperPt } from "../records/read";

export const DEFAULT_ACCENT_COLOR = "#0c66c0";
export const PAGE_WIDTH = 595.28;
export const PAGE_HEIGHT = 841.89;
export const PAGE_MARGINS: [number, number, number, number] = [28, 108, 28, 70];
export const APPLICATIONS_LISTED = 5;
export const DESCRIPTION_FALLBACK_LENGTH = 300;
const SEPARATOR = "  |  ";
const BORDER_COLOR = "#333333";
const INK = "#111111";

// The frame of every product table, registered with the writer under this name so the
// document stays plain data that can be handed to a worker.
export const CATALOG_TABLE_LAYOUT = "catalogFrame";
export const catalogTableLayouts: Record<string, CustomTableLayout> = {
  [CATALOG_TABLE_LAYOUT]: {
    hLineWidth: () => 0.8,
    vLineWidth: () => 0.8,
    hLineColor: () => BORDER_COLOR,
    vLineColor: () => BORDER_COLOR,
    // The cells' own margins are the only spacing inside the frame.
    paddingLeft: () => 0,
    paddingRight: () => 0,
    paddingTop: () => 0,
    paddingBottom: () => 0,
  },
};

export interface PdfTexts {
  seeMore: string;
}

/** Tags become blanks, white space collapses, then character references are decoded. */
export function cleanText(value: unknown): string {
  const text = typeof value === "string" ? value : readText(value);
  return decodeHTML(text.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim());
}

/** `cor_pdf`, else `empresa_cor`, else the default blue; taken as written (no "#" added). */
export function accentColor(company: CompanyRecord): string {
  return readText(company.cor_pdf) || readText(company.empresa_cor) || DEFAULT_ACCENT_COLOR;
}

/** "2 PEÇAS", "1 PEÇA", "2 KIT"; null without a count. */
export function pieceCount(product: ProductRecord): string | null {
  const pieces = readText(product.pecas);
  if (pieces === "" || pieces === "0") return null;
  const kind = readText(product.pecas_tipo);
  if (kind !== "") return upperPt(`${pieces} ${kind}`);
  return upperPt(`${pieces} ${Number.parseInt(pieces, 10) > 1 ? "Peças" : "Peça"}`);
}

/** The first OEM entry with a code, up to its first comma. */
export function oemCode(product: ProductRecord): string | null {
  const entries = Array.isArray(product.oem) ? (product.oem as OemEntry[]) : [];
  for (const entry of entries) {
    if (!entry || typeof entry !== "object") continue;
    const code = readText(entry.codigo);
    if (code !== "") return code.split(",")[0].trim();
  }
  return null;
}

function joinPresent(values: unknown[]): string {
  return values.map(readText).filter((text) => text !== "").join(" ");
}

export interface TextRun {
  text: string;
  bold?: boolean;
  color?: string;
}

/** Runs of the applications line: bold makers and models, separators between entries. */
export function applicationRuns(applications: ApplicationEntry[]): TextRun[] {
  const runs: TextRun[] = [];
  let shown = 0;
  for (const application of applications.slice(0, APPLICATIONS_LISTED)) {
    const head = joinPresent([application.montadora, application.modelo]);
    const tail = joinPresent([
      application.versao,
      application.motor,
      application.combustivel,
      application.transmissao,
      application.anos,
    ]);
    if (head === "" && tail === "") continue;
    if (shown > 0) runs.push({ text: SEPARATOR, color: "#c2c2c2" });
    if (head !== "") runs.push({ text: `${upperPt(head)} `, bold: true, color: "#000000" });
    if (tail !== "") runs.push({ text: upperPt(tail) });
    shown++;
  }
  return runs;
}

/** The applications line, or the start of the cleaned description when no entry shows. */
export function applicationsLine(product: ProductRecord): TextRun[] {
  const runs = applicationRuns(productApplications(product));
  if (runs.length > 0) return runs;
  const description = cleanText(product.texto).slice(0, DESCRIPTION_FALLBACK_LENGTH);
  return description === "" ? [] : [{ text: description }];
}

/** "Ver mais", with the count when more applications exist than are listed; null without any. */
export function seeMoreText(product: ProductRecord, texts: PdfTexts): string | null {
  const count = productApplications(product).length;
  if (count === 0) return null;
  return count > APPLICATIONS_LISTED ? `${texts.seeMore} (${count})` : texts.seeMore;
}

/** The vendor's public address of the product; null without a company slug or product id. */
export function productLink(product: ProductRecord, company: CompanyRecord, webBase: string): string | null {
  const companySlug = readText(company.slug);
  const id = readText(product.id);
  if (companySlug === "" || id === "") return null;
  return `${webBase}/${companySlug}/produto/${id}/${readText(product.slug)}`;
}

/** The address of the product's picture in the PDF; null when it has none. */
export function pictureAddress(product: ProductRecord, isLocalReference: (address: string) => boolean): string | null {
  const local = readText(product.image_local);
  if (local !== "" && !/^blob:/i.test(local) && !isLocalReference(local)) return local;
  const first = productImages(product)[0];
  if (!first) return null;
  return readText(first.webp) || readText(first.imagem) || null;
}

/** "auto-pecas-sao-joao-2025-03-07.pdf": the short name as ASCII words and the UTC date. */
export function pdfFileName(company: CompanyRecord, now: Date = new Date()): string {
  const base =
    companyShortName(company)
      .normalize("NFD")
      .replace(/[\u0300-\u036f]/g, "")
      .replace(/[^A-Za-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, "")
      .toLowerCase() || "catalogo";
  const date = [
    String(now.getUTCFullYear()).padStart(4, "0"),
    String(now.getUTCMonth() + 1).padStart(2, "0"),
    String(now.getUTCDate()).padStart(2, "0"),
  ].join("-");
  return `${base}-${date}.pdf`;
}

/** A progress figure as reported: a whole number within 0 to 100. */
export function wholePercent(value: number): number {
  return Math.min(100, Math.max(0, Math.round(value)));
}

function withLink<T extends ContentText | ContentImage>(content: T, link: string | null): T {
  return link ? { ...content, link } : content;
}

function additionalParagraphs(product: ProductRecord): Content[] {
  const entries = Array.isArray(product.produtos_adicionais) ? (product.produtos_adicionais as AdditionalEntry[]) : [];
  const paragraphs: Content[] = [];
  for (const entry of entries) {
    if (!entry || typeof entry !== "object") continue;
    const title = cleanText(entry.titulo);
    const text = cleanText(entry.texto);
    if (title === "" && text === "") continue;
    const runs: TextRun[] = [];
    if (title !== "") runs.push({ text: `${upperPt(title)}:\n`, bold: true, color: "#000000" });
    runs.push({ text });
    paragraphs.push({ text: runs, fontSize: 7.5, margin: [0, 0, 0, 4] });
  }
  return paragraphs.length > 0 ? paragraphs : [{ text: "" }];
}

export interface ProductBlockInput {
  product: ProductRecord;
  picture: string | null; // the picture's name in the document's images
  link: string | null;
  accent: string;
  texts: PdfTexts;
}

/** One product: a framed one-row table of code/picture/pieces, title/applications/OEM, extras. */
export function productBlock({ product, picture, link, accent, texts }: ProductBlockInput): Content {
  const left: Content[] = [
    withLink<ContentText>({ text: readText(product.codigo), bold: true, fontSize: 9, alignment: "center", color: INK }, link),
    picture
      ? withLink<ContentImage>({ image: picture, fit: [70, 60], alignment: "center", margin: [0, 2, 0, 2] }, link)
      : { text: "", margin: [0, 24, 0, 24] },
  ];
  const pieces = pieceCount(product);
  if (pieces) left.push({ text: pieces, bold: true, fontSize: 7, alignment: "center", color: INK });

  const middle: Content[] = [withLink<ContentText>({ text: cleanText(product.titulo), bold: true, fontSize: 10, color: INK }, link)];
  const line = applicationsLine(product);
  if (line.length > 0)
    middle.push({ text: line, fontSize: 7.5, color: "#333333", margin: [0, 4, 0, 0], lineHeight: 1.15 } as ContentText);
  const oem = oemCode(product);
  const seeMore = seeMoreText(product, texts);
  middle.push({
    margin: [0, 6, 0, 0],
    columns: [
      { width: "*", text: oem ? `OEM : ${oem}` : "", color: accent, bold: true, fontSize: 8 },
      seeMore
        ? { width: "auto", ...withLink<ContentText>({ text: seeMore, color: accent, fontSize: 8, alignment: "right" }, link) }
        : { width: "auto", text: "" },
    ],
  } as Content);

  return {
    table: {
      widths: [86, "*", 96],
      body: [
        [
          { stack: left, margin: [2, 6, 2, 6] },
          { stack: middle, margin: [6, 6, 6, 6] },
          { stack: additionalParagraphs(product), margin: [6, 6, 6, 6] },
        ],
      ],
    },
    layout: CATALOG_TABLE_LAYOUT,
    margin: [0, 0, 0, 8],
  } as Content;
}

/** Pictures by the names the blocks use: JPEG bytes, or data URLs. */
export type PdfImages = Record<string, Uint8Array | string>;

/**
 * The whole document: A4, the background (a data URL) full-page behind every page, the
 * pictures named once each. Plain data only (the table frame is named), so it can cross to a
 * worker.
 */
export function catalogDocument(blocks: Content[], background: string | null, pictures: PdfImages = {}): TDocumentDefinitions {
  const document: TDocumentDefinitions = {
    pageSize: "A4",
    pageOrientation: "portrait",
    pageMargins: PAGE_MARGINS,
    defaultStyle: { font: "Roboto", fontSize: 9 },
    content: blocks,
  };
  const images: PdfImages = { ...pictures };
  if (background) {
    // Named once, so every page refers to the same embedded image.
    images.background = background;
    document.background = { image: "background", width: PAGE_WIDTH, height: PAGE_HEIGHT };
  }
  // pdfmake takes bytes as well as data URLs; its types know only the latter.
  if (Object.keys(images).length > 0) document.images = images as TDocumentDefinitions["images"];
  return document;
}
