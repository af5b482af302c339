import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TDocumentDefinitions } from "pdfmake/interfaces";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import { Utf8Text } from "../host/invoke";
import { catalogDocument, productBlock, productLink } from "./pdf-document";
import { drainInOnePass, writePdf } from "./pdf-writer";
import {
  exportCatalogPdf,
  forEachWithWorkers,
  imageMediaType,
  pdfmakeWriter,
  PictureShrinker,
  pictureSize,
  startPdfWriter,
  type PdfWriter,
} from "./pdf-export";

const base64Text = (value: string | Utf8Text) => (typeof value === "string" ? value : new TextDecoder().decode(value.bytes));

const invoke = vi.hoisted(() => vi.fn());
vi.mock("../host/invoke", async (original) => ({ ...(await original<typeof import("../host/invoke")>()), invoke, isDesktop: () => true }));

const company: CompanyRecord = { id: 1, nome: "Acme Peças", slug: "acme", cor_pdf: "#aa0000" } as CompanyRecord;
const products: ProductRecord[] = [
  {
    id: 11,
    slug: "filtro",
    codigo: "FO-100",
    titulo: "Filtro de <b>óleo</b> &amp; ar",
    pecas: 2,
    oem: [{ codigo: "OEM-77, OEM-78" }],
    produtos_aplicacoes: Array.from({ length: 12 }, (_, i) => ({ montadora: "Fiat", modelo: `Uno${i}`, anos: "2010" })),
    produtos_adicionais: [{ titulo: "Garantia", texto: "6 meses" }],
  },
  { id: 12, codigo: "PA-200", titulo: "Pastilha", texto: "Pastilha cerâmica dianteira", pecas_tipo: "kit", pecas: 1 },
  { id: 13, codigo: "AM-300", titulo: "Amortecedor", produtos_aplicacoes: [{ anos: "2019" }] },
];

const texts = { seeMore: "Ver mais" };

// A 12 × 9 JPEG, as the picture pipeline hands them over.
const jpeg = Uint8Array.from(
  atob(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAUDBAQEAwUEBAQFBQUGBwwIBwcHBw8LCwkMEQ8SEhEPERETFhwXExQaFRERGCEYGh0dHx8fExciJCIeJBweHx7/2wBDAQUFBQcGBw4ICA4eFBEUHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh7/wAARCAAJAAwDASIAAhEBAxEB/8QAFgABAQEAAAAAAAAAAAAAAAAAAAYH/8QAFhABAQEAAAAAAAAAAAAAAAAAABVi/8QAFQEBAQAAAAAAAAAAAAAAAAAABgf/xAAYEQACAwAAAAAAAAAAAAAAAAAABRdSof/aAAwDAQACEQMRAD8Awu3st7Sov8UpK4IZLcW0/9k=",
  ),
  (c) => c.charCodeAt(0),
);

/** The picture cell's image name of each product block. */
function pictureNames(document: TDocumentDefinitions): (string | undefined)[] {
  return (document.content as { table: { body: { stack: { image?: string }[] }[][] } }[]).map(
    (block) => block.table.body[0][0].stack[1].image,
  );
}

function fakeWriter(result: () => Promise<string> = async () => "JVBERg==") {
  const documents: TDocumentDefinitions[] = [];
  const writer: PdfWriter = {
    base64: (document) => {
      documents.push(document);
      return result();
    },
    blob: () => Promise.reject(new Error("not in desktop mode")),
  };
  return { writer, documents };
}

afterEach(() => invoke.mockReset());

describe("exportCatalogPdf", () => {
  it("reports 0, 5, one step per product, 92 and 100, names each distinct picture once, then saves through the host", async () => {
    invoke.mockResolvedValue(false); // a cancelled dialog is not a failure
    const { writer, documents } = fakeWriter();
    const progress: number[] = [];
    await exportCatalogPdf(products, company, texts, {
      fileName: "acme-2025-03-07.pdf",
      onProgress: (p) => progress.push(p),
      writer,
      // 11 and 13 share one picture (a catalogue's placeholder, for example).
      picture: async (product) => (product.id === 12 ? null : jpeg),
      background: async () => null,
      webBase: "https://site.example",
    });
    expect(progress).toEqual([0, 5, 33, 62, 90, 92, 100]);
    expect(invoke).toHaveBeenCalledWith("save_pdf", { fileName: "acme-2025-03-07.pdf", base64: "JVBERg==" });
    expect(documents).toHaveLength(1);
    expect(documents[0].pageMargins).toEqual([28, 108, 28, 70]);
    expect(documents[0].background).toBeUndefined();
    expect(pictureNames(documents[0])).toEqual(["picture0", undefined, "picture0"]);
    expect(documents[0].images).toEqual({ picture0: jpeg });
  });

  it("draws the background behind every page and tolerates a missing one", async () => {
    for (const [layout, loaded, drawn] of [
      [" https://x/layout.webp ", "data:image/webp;base64,UklG", true],
      ["https://x/missing.png", null, false],
      ["   ", "never asked", false],
    ] as const) {
      const { writer, documents } = fakeWriter();
      const asked: string[] = [];
      await exportCatalogPdf(products.slice(0, 1), { ...company, layout_pdf: layout }, texts, {
        writer,
        picture: async () => null,
        background: async (address) => {
          asked.push(address);
          return loaded;
        },
      });
      expect(asked).toEqual(layout.trim() ? [layout.trim()] : []);
      expect(documents[0].background ?? null).toEqual(
        drawn ? { image: "background", width: 595.28, height: 841.89 } : null,
      );
      if (drawn) expect(documents[0].images).toEqual({ background: loaded });
    }
  });

  it("does nothing without products and rejects when the writer or the host fails", async () => {
    const progress: number[] = [];
    await exportCatalogPdf([], company, texts, { onProgress: (p) => progress.push(p) });
    expect(progress).toEqual([]);
    expect(invoke).not.toHaveBeenCalled();

    const options = { picture: async () => null, background: async () => null };
    await expect(
      exportCatalogPdf(products, company, texts, { ...options, writer: fakeWriter(() => Promise.reject(new Error("font"))).writer }),
    ).rejects.toThrow("font");
    invoke.mockRejectedValue("Invalid base64 symbol 33, offset 3.");
    await expect(exportCatalogPdf(products, company, texts, { ...options, writer: fakeWriter().writer })).rejects.toBe(
      "Invalid base64 symbol 33, offset 3.",
    );
  });
});

describe("background media type", () => {
  it.each([
    ["https://x/a.PNG", "image/png"],
    ["https://x/a.webp?v=2", "image/webp"],
    ["https://x/a.gif", "image/gif"],
    ["https://x/a.jpeg", "image/jpeg"],
    ["https://x/a.png.bak", "image/jpeg"],
    ["https://x/layout", "image/jpeg"],
  ])("%s → %s", (address, expected) => {
    expect(imageMediaType(address)).toBe(expected);
  });
});

describe("picture workers", () => {
  it("never run more than the limit at once and visit every item once", async () => {
    let running = 0;
    let peak = 0;
    const seen: number[] = [];
    await forEachWithWorkers(Array.from({ length: 20 }, (_, i) => i), 6, async (item) => {
      running++;
      peak = Math.max(peak, running);
      await new Promise((resolve) => setTimeout(resolve, item % 3));
      seen.push(item);
      running--;
    });
    expect(peak).toBe(6);
    expect(seen.sort((a, b) => a - b)).toEqual(Array.from({ length: 20 }, (_, i) => i));
  });

  it.each([
    [1200, 800, 300, 200],
    [800, 1200, 200, 300],
    [100, 50, 100, 50],
    [3000, 4, 300, 1],
  ])("%ix%i scales to %ix%i", (width, height, w, h) => {
    expect(pictureSize(width, height)).toEqual({ width: w, height: h });
  });
});

describe("picture shrinker", () => {
  // A worker that answers each request as told: with bytes, "cannot draw", or a load failure.
  function fakeWorkers(answer: "jpeg" | "unsupported" | "error") {
    const terminated: number[] = [];
    let made = 0;
    class FakeWorker {
      onmessage: ((event: { data: unknown }) => void) | null = null;
      onerror: (() => void) | null = null;
      readonly index = made++;
      postMessage({ id }: { id: number }) {
        setTimeout(() => {
          if (answer === "error") this.onerror?.();
          else this.onmessage?.({ data: answer === "jpeg" ? { id, jpeg } : { id, unsupported: true } });
        });
      }
      terminate() {
        terminated.push(this.index);
      }
    }
    vi.stubGlobal("Worker", FakeWorker);
    return { terminated, made: () => made };
  }

  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["jpeg", jpeg, []],
    // Both fall back to the page's canvas, which cannot decode in this test's page: no picture.
    ["unsupported", null, [0, 1]],
    ["error", null, [0, 1]],
  ] as const)("worker answering %s → %j, workers ended %j", async (answer, expected, ended) => {
    const workers = fakeWorkers(answer);
    const shrinker = new PictureShrinker(2);
    expect(workers.made()).toBe(2);
    expect(await shrinker.shrink(new Uint8Array([1, 2, 3]), "image/png")).toEqual(expected);
    expect(workers.terminated).toEqual(ended);
    shrinker.close();
    expect(await shrinker.shrink(new Uint8Array([1, 2, 3]), "image/png")).toBeNull();
  });
});

describe("the writer's worker", () => {
  type Behaviour = "writes" | "fails to load" | "answers an error" | "crashes while writing";
  // A writer worker that starts (or not) and answers the write as told.
  function fakeWriterWorkers(behaviour: Behaviour) {
    const made: FakeWriterWorker[] = [];
    class FakeWriterWorker {
      onmessage: ((event: { data: unknown }) => void) | null = null;
      onerror: ((event: { message: string }) => void) | null = null;
      readonly messages: { kind: string; blocks?: unknown[] }[] = [];
      readonly transferred: unknown[] = [];
      terminated = false;
      constructor() {
        made.push(this);
        setTimeout(() => {
          if (behaviour === "fails to load") this.onerror?.({ message: "cannot load" });
          else this.onmessage?.({ data: { ready: true } });
        });
      }
      postMessage(message: { kind: string; blocks?: unknown[] }, transfer: unknown[] = []) {
        this.messages.push(message);
        this.transferred.push(...transfer);
        if (message.kind !== "write") return;
        const now = performance.timeOrigin + performance.now();
        const phases = [{ name: "layout", start: now - 5, end: now }];
        setTimeout(() => {
          if (behaviour === "crashes while writing") this.onerror?.({ message: "" });
          else if (behaviour === "answers an error") this.onmessage?.({ data: { ok: false, error: "no room", phases } });
          else this.onmessage?.({ data: { ok: true, result: new TextEncoder().encode("JVBERi0x"), phases } });
        });
      }
      terminate() {
        this.terminated = true;
      }
    }
    vi.stubGlobal("Worker", FakeWriterWorker);
    return made;
  }

  afterEach(() => vi.unstubAllGlobals());

  const blocks = Array.from({ length: 450 }, (_, i) => ({ text: `product ${i}` }));
  const document = catalogDocument(blocks, null, { picture0: jpeg.slice() });

  it.each([
    // The worker's Base64 comes as the text's bytes, for the bridge to send on as they are.
    ["writes", (base64: string | Utf8Text) => expect(base64 instanceof Utf8Text && base64Text(base64)).toBe("JVBERi0x")],
    // Never started: the page writes the PDF itself.
    ["fails to load", (base64: string | Utf8Text) => expect(Buffer.from(base64Text(base64), "base64").toString("latin1")).toMatch(/^%PDF-/)],
  ] as const)("a worker that %s", async (behaviour, check) => {
    performance.clearMeasures();
    const workers = fakeWriterWorkers(behaviour);
    const writer = startPdfWriter();
    // Started before anything is written, so pdfmake loads meanwhile.
    expect(workers).toHaveLength(1);
    check(await writer.base64(document));
    writer.close();
    expect(workers[0].terminated).toBe(true);
    if (behaviour !== "writes") return;
    // The content in slices, then the rest with the picture's bytes handed over.
    expect(workers[0].messages.map((m) => [m.kind, m.blocks?.length ?? 0])).toEqual([
      ["content", 200],
      ["content", 200],
      ["content", 50],
      ["write", 0],
    ]);
    expect(workers[0].transferred).toHaveLength(1);
    expect(performance.getEntriesByName("pdf-writer:layout", "measure")).toHaveLength(1);
  }, 30000);

  it.each([
    ["answers an error", "no room"],
    ["crashes while writing", "Falha no gerador de PDF"],
  ] as const)("a worker that %s fails the write: %s", async (behaviour, message) => {
    fakeWriterWorkers(behaviour);
    const writer = startPdfWriter();
    await expect(writer.base64(catalogDocument([{ text: "x" }], null))).rejects.toThrow(message);
    writer.close();
  });

  it("is started when the export starts and ended when it ends, failed or not", async () => {
    for (const fails of [false, true]) {
      const workers = fakeWriterWorkers("writes");
      const started: number[] = [];
      invoke.mockImplementation(async () => {
        if (fails) throw "disco cheio";
        return true;
      });
      const exported = exportCatalogPdf(products, company, texts, {
        picture: async () => {
          started.push(workers.length);
          return null;
        },
        background: async () => null,
      });
      if (fails) await expect(exported).rejects.toBe("disco cheio");
      else await exported;
      expect(started).toEqual([1, 1, 1]);
      expect(workers.map((worker) => worker.terminated)).toEqual([true]);
      invoke.mockReset();
      vi.unstubAllGlobals();
    }
  });
});

describe("the writer's Base64", () => {
  // The engine's own Uint8Array.prototype.toBase64 where there is one (WebKit), pdfmake's else.
  it.each([["the engine's"], ["pdfmake's"]])("%s encodes the whole PDF", async (encoder) => {
    const proto = Uint8Array.prototype as { toBase64?: () => string };
    const own = vi.fn(function (this: Uint8Array) {
      return Buffer.from(this.buffer, this.byteOffset, this.byteLength).toString("base64");
    });
    if (encoder === "the engine's") proto.toBase64 = own;
    try {
      const base64 = await writePdf(catalogDocument([{ text: "Filtro de óleo" }], null), "base64");
      const pdf = Buffer.from(base64, "base64").toString("latin1");
      expect(pdf).toMatch(/^%PDF-[\s\S]*%%EOF\s*$/);
      expect(own).toHaveBeenCalledTimes(encoder === "the engine's" ? 1 : 0);
    } finally {
      delete proto.toBase64;
    }
  });
});

describe("the writer's stream", () => {
  it("hands out every buffered chunk once, in order, stops while paused and ends once", () => {
    const seen: string[] = [];
    const stream = {
      _buffer: ["a", "b", "c", "d"] as unknown[],
      _flowing: true,
      _finished: true,
      _endEmitted: false,
      _drain: () => {},
      emit(event: string, chunk?: unknown) {
        seen.push(event === "data" ? String(chunk) : event);
        if (chunk === "b") this._flowing = false;
        return true;
      },
    };
    drainInOnePass(stream);
    stream._drain();
    expect(seen).toEqual(["a", "b"]);
    stream._buffer.push("e");
    stream._flowing = true;
    stream._drain();
    stream._drain();
    expect(seen).toEqual(["a", "b", "c", "d", "e", "end"]);
  });
});

describe("the written PDF", () => {
  it("holds the texts, links, Roboto fonts and the pictures given as bytes", async () => {
    const base64 = base64Text(await pdfmakeWriter.base64(
      catalogDocument(
        products.map((product) =>
          productBlock({
            product,
            picture: product.id === 11 ? "picture0" : null,
            link: productLink(product, company, "https://site.example"),
            accent: "#aa0000",
            texts,
          }),
        ),
        null,
        { picture0: jpeg },
      ),
    ));
    const folder = mkdtempSync(join(tmpdir(), "zelvo-pdf-"));
    try {
      const file = join(folder, "catalogo.pdf");
      writeFileSync(file, Buffer.from(base64, "base64"));
      const text = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
      for (const expected of [
        "FO-100",
        "2 PEÇAS",
        "Filtro de óleo & ar",
        "FIAT UNO0 2010 | FIAT UNO1 2010",
        "OEM : OEM-77",
        "Ver mais (12)",
        "GARANTIA: 6 meses",
        "1 KIT",
        "Pastilha cerâmica dianteira",
        "AM-300",
      ])
        expect(text).toContain(expected);
      expect(text).not.toContain("UNO5");
      const fonts = execFileSync("pdffonts", [file], { encoding: "utf8" });
      expect(fonts).toMatch(/Roboto-Medium/);
      expect(fonts).toMatch(/Roboto-Regular/);
      const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
      expect(info).toMatch(/Page size:\s+595\.28 x 841\.89/);
      const images = execFileSync("pdfimages", ["-list", file], { encoding: "utf8" }).trim().split("\n").slice(2);
      // page, num, type, width, height, color, comp, bpc, enc
      expect(images.map((line) => line.trim().split(/\s+/)).map((c) => [c[3], c[4], c[8]])).toEqual([["12", "9", "jpeg"]]);
      const raw = Buffer.from(base64, "base64").toString("latin1");
      expect(raw).toContain("(https://site.example/acme/produto/11/filtro)");
      expect(raw).toContain("(https://site.example/acme/produto/12/)");
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 60000);
});
