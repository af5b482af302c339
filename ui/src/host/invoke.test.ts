import { gzipSync } from "node:zlib";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bytesFromJson, bytesToJson, invoke, isDesktop, TextUpload, Utf8Text } from "./invoke";

type Answer = { status: number; body: string | Uint8Array<ArrayBuffer>; headers?: Record<string, string> };
const gzip = (text: string) => new Uint8Array(gzipSync(text));

function fakeHost(answer: Answer) {
  const calls: { url: string; init: RequestInit }[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    calls.push({ url, init });
    return new Response(answer.body, { status: answer.status, headers: answer.headers });
  });
  return calls;
}

describe("invoke", () => {
  beforeEach(() => {
    Object.defineProperty(window, "__ZELVO_IPC__", {
      value: { token: "t0k3n", endpoint: "app://localhost/__ipc/" },
      configurable: true,
    });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    delete (window as { __ZELVO_IPC__?: unknown }).__ZELVO_IPC__;
  });

  it("posts the arguments with the launch token to the command's address", async () => {
    const calls = fakeHost({ status: 200, body: "null", headers: { "Content-Type": "application/json" } });
    await invoke("save_app_cache", { key: "k", payload: "v" });
    expect(calls).toHaveLength(1);
    expect(calls[0].url).toBe("app://localhost/__ipc/save_app_cache");
    expect(calls[0].init.method).toBe("POST");
    expect((calls[0].init.headers as Record<string, string>)["X-Zelvo-Ipc"]).toBe("t0k3n");
    expect(JSON.parse(calls[0].init.body as string)).toEqual({ key: "k", payload: "v" });
  });

  it("sends a long text argument raw after the other arguments", async () => {
    const calls = fakeHost({ status: 200, body: "null" });
    const payload = `{"titulo":"Peça … \u200b"}`.repeat(20000);
    await invoke("save_app_cache", { key: "products_açaí", payload });
    const { body, headers } = calls[0].init as { body: string; headers: Record<string, string> };
    const [member, length] = headers["X-Zelvo-Text-Member"].split(";");
    expect(member).toBe("payload");
    // The split falls on a byte count: the host reads the UTF-8 body.
    const bytes = new TextEncoder().encode(body);
    const decoder = new TextDecoder();
    expect(JSON.parse(decoder.decode(bytes.subarray(0, Number(length))))).toEqual({ key: "products_açaí" });
    expect(decoder.decode(bytes.subarray(Number(length))) === payload).toBe(true);

    await invoke("save_app_cache", { key: "k", payload: "short" });
    expect((calls[1].init.headers as Record<string, string>)["X-Zelvo-Text-Member"]).toBeUndefined();
    expect(JSON.parse(calls[1].init.body as string)).toEqual({ key: "k", payload: "short" });
  });

  it("sends a text given as its bytes raw after the other arguments", async () => {
    const calls = fakeHost({ status: 200, body: "null" });
    const text = new TextEncoder().encode(`{"titulo":"Peça"}`);
    await invoke("save_app_cache", { key: "products_açaí", payload: new Utf8Text(text) });
    const { body, headers } = calls[0].init as { body: Uint8Array; headers: Record<string, string> };
    const [member, length, encoding] = headers["X-Zelvo-Text-Member"].split(";");
    expect([member, encoding]).toEqual(["payload", undefined]);
    // Bytes, not a Blob (see invoke).
    expect(body).toBeInstanceOf(Uint8Array);
    expect(JSON.parse(new TextDecoder().decode(body.subarray(0, Number(length))))).toEqual({ key: "products_açaí" });
    expect(Array.from(body.subarray(Number(length)))).toEqual(Array.from(text));
  });

  describe("an argument too long for one request", () => {
    type Call = { url: string; headers: Record<string, string>; body: string | Uint8Array };
    // A host that records every request and refuses parts from `refuseAt` on.
    function partsHost(refuseAt = Infinity) {
      const calls: Call[] = [];
      vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
        const headers = init.headers as Record<string, string>;
        calls.push({ url, headers, body: init.body as string | Uint8Array });
        const part = headers["X-Zelvo-Part"];
        if (part && Number(part.split(";")[1]) >= refuseAt) return new Response("part refused: disk full", { status: 500 });
        return new Response("null", { status: 200 });
      });
      return calls;
    }
    // The bytes the host joins, read as text.
    const joined = (bodies: (string | Uint8Array)[]) =>
      new TextDecoder().decode(Buffer.concat(bodies.map((body) => (typeof body === "string" ? new TextEncoder().encode(body) : body))));

    it.each([
      // A surrogate pair straddles a cut (every 1 Mi characters): it must stay in one part.
      { what: "text", value: "a".repeat(4 * 1024 * 1024 - 1) + "🚗" + "é".repeat(5 * 1024 * 1024), encoding: undefined },
      // Bytes are cut anywhere, inside a character too: the host joins them before reading.
      { what: "text as its bytes", value: new Utf8Text(new TextEncoder().encode("é".repeat(5 * 1024 * 1024))) },
    ])("goes ahead in parts, in order, and the call takes them ($what)", async ({ value }) => {
      const calls = partsHost();
      await invoke("save_pdf", { fileName: "a.pdf", base64: value });
      const parts = calls.slice(0, -1);
      const call = calls[calls.length - 1];
      expect(parts.length).toBeGreaterThanOrEqual(9);
      const id = parts[0].headers["X-Zelvo-Part"].split(";")[0];
      expect(id).toMatch(/^[0-9a-f]{32}$/);
      parts.forEach((part, index) => {
        expect(part.url).toBe("app://localhost/__ipc/save_pdf");
        expect(part.headers["X-Zelvo-Ipc"]).toBe("t0k3n");
        expect(part.headers["X-Zelvo-Part"]).toBe(`${id};${index}`);
      });
      const expected = value instanceof Utf8Text ? new TextDecoder().decode(value.bytes) : value;
      expect(joined(parts.map((part) => part.body)) === expected).toBe(true);
      // Every text part ends on a whole character.
      for (const part of parts) if (typeof part.body === "string") expect(part.body).not.toMatch(/[\ud800-\udbff]$/);
      expect(call.headers["X-Zelvo-Staged"]).toBe(id);
      const [member, length, callEncoding] = call.headers["X-Zelvo-Text-Member"].split(";");
      expect([member, callEncoding]).toEqual(["base64", undefined]);
      expect(call.body).toBe(JSON.stringify({ fileName: "a.pdf" }));
      expect(Number(length)).toBe(new TextEncoder().encode(call.body as string).length);
    });

    it("sends an upload's parts as they are added, and an empty one as an empty member", async () => {
      const calls = partsHost();
      const upload = new TextUpload("save_app_cache", true);
      upload.append(new Uint8Array([1, 2]));
      upload.append(new Uint8Array([3]));
      await invoke("save_app_cache", { key: "k", payload: upload });
      expect(calls.map((call) => call.headers["X-Zelvo-Part"])).toEqual([`${upload.id};0;gzip`, `${upload.id};1;gzip`, undefined]);
      expect(calls[2].headers["X-Zelvo-Staged"]).toBe(upload.id);

      await invoke("save_app_cache", { key: "k", payload: new TextUpload("save_app_cache", false) });
      expect(calls[3].headers["X-Zelvo-Staged"]).toBeUndefined();
      expect(calls[3].headers["X-Zelvo-Text-Member"]).toBe("payload;11");
    });

    it("answers a refused part as the call's failure, and never makes the call", async () => {
      const calls = partsHost(1);
      await expect(invoke("save_pdf", { fileName: "a.pdf", base64: "A".repeat(9 * 1024 * 1024) })).rejects.toBe("part refused: disk full");
      // The part after the refused one is not sent either.
      expect(calls.map((call) => call.headers["X-Zelvo-Part"]?.split(";")[1])).toEqual(["0", "1"]);
    });
  });

  it.each([
    { what: "JSON value", answer: { status: 200, body: '{"status":404,"body":"x"}' }, expected: { status: 404, body: "x" } },
    { what: "null", answer: { status: 200, body: "null" }, expected: null },
    { what: "raw text result", answer: { status: 200, body: '{"not":"parsed"}', headers: { "X-Zelvo-Result": "text" } }, expected: '{"not":"parsed"}' },
    { what: "empty text result", answer: { status: 200, body: "", headers: { "X-Zelvo-Result": "text" } }, expected: "" },
    { what: "byte array", answer: { status: 200, body: "[0,255,7]" }, expected: [0, 255, 7] },
  ])("resolves a $what", async ({ answer, expected }) => {
    fakeHost(answer);
    await expect(invoke("any")).resolves.toEqual(expected);
  });

  describe("a stored text kept compressed", () => {
    const packed = (text: string) => ({ status: 200, body: gzip(text), headers: { "X-Zelvo-Result": "gzip-text" } });
    // Long enough to arrive in many pieces, with characters of every UTF-8 length.
    const large = JSON.stringify(
      Array.from({ length: 20000 }, (_, i) => ({ id: i, titulo: `Peça nº ${i} … \u200b 🚗`, anos: "2010/2015" })),
    );

    it.each([
      { what: "a large catalogue text", text: large },
      { what: "a short text", text: '{"a":"é"}' },
      { what: "the empty text", text: "" },
    ])("inflates $what to the same text", async ({ text }) => {
      fakeHost(packed(text));
      const result = await invoke<string>("get_app_cache", { key: "products_acme" });
      expect(result.length).toBe(text.length);
      expect(result === text).toBe(true);
    });

    it.each([
      { what: "bytes that are not gzip", body: new TextEncoder().encode("not compressed at all") },
      { what: "a cut-off member", body: gzip(large).subarray(0, 4000) },
    ])("rejects $what with a plain text", async ({ body }) => {
      fakeHost({ status: 200, body, headers: { "X-Zelvo-Result": "gzip-text" } });
      const failure = await invoke("get_app_cache", { key: "k" }).catch((e: unknown) => e);
      expect(failure).toBeTypeOf("string");
      expect(failure).not.toBe("");
    });
  });

  it("gives the page its turn while reading a long answer whose pieces are all there, and reads it whole", async () => {
    // Reads of queued pieces resolve one after another without a task between them.
    const pieces = Array.from({ length: 40 }, (_, i) => `peça ${i} ç;`);
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const piece of pieces) controller.enqueue(new TextEncoder().encode(piece));
        controller.close();
      },
    });
    vi.stubGlobal("fetch", async () => ({ ok: true, status: 200, headers: new Headers({ "X-Zelvo-Result": "text" }), body }));
    // Every clock reading 30 ms later: each piece read counts as a long one.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 30));
    let timerRan = false;
    const reading = invoke<string>("get_app_cache", { key: "k" }).then((text) => [text, timerRan] as const);
    setTimeout(() => (timerRan = true), 0);
    const [text, ranBeforeTheEnd] = await reading;
    expect(text).toBe(pieces.join(""));
    expect(ranBeforeTheEnd).toBe(true);
  });

  it("rejects with the host's failure text itself, not an Error", async () => {
    fakeHost({ status: 500, body: "Arquivo não encontrado no cache." });
    const failure = await invoke("get_cache_file_path", { relativePath: "x" }).catch((e: unknown) => e);
    expect(failure).toBe("Arquivo não encontrado no cache.");
  });

  it("rejects with a text when the transport fails", async () => {
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Load failed");
    });
    await expect(invoke("x")).rejects.toBe("Load failed");
  });

  it("knows desktop mode from the injected bridge", () => {
    expect(isDesktop()).toBe(true);
    delete (window as { __ZELVO_IPC__?: unknown }).__ZELVO_IPC__;
    expect(isDesktop()).toBe(false);
  });

  it("turns byte arrays into JSON arrays and back without loss", () => {
    const bytes = new Uint8Array([0, 1, 127, 128, 255]);
    expect(bytesToJson(bytes)).toEqual([0, 1, 127, 128, 255]);
    expect(bytesFromJson(bytesToJson(bytes))).toEqual(bytes);
  });
});

describe("invoke outside the desktop program", () => {
  it("rejects with a plain text", async () => {
    await expect(invoke("get_app_cache", { key: "k" })).rejects.toBeTypeOf("string");
  });
});
