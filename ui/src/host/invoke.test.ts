import { gzipSync } from "node:zlib";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bytesFromJson, bytesToJson, GzipText, invoke, isDesktop } from "./invoke";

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

  it("sends a compressed text argument as its bytes after the other arguments, marked gzip", async () => {
    const calls = fakeHost({ status: 200, body: "null" });
    const packed = gzip(`{"titulo":"Peça"}`);
    await invoke("save_app_cache", { key: "products_açaí", payload: new GzipText(packed) });
    const { body, headers } = calls[0].init as { body: Uint8Array; headers: Record<string, string> };
    const [member, length, encoding] = headers["X-Zelvo-Text-Member"].split(";");
    expect([member, encoding]).toEqual(["payload", "gzip"]);
    // Bytes, not a Blob (see invoke).
    expect(body).toBeInstanceOf(Uint8Array);
    const bytes = body;
    expect(JSON.parse(new TextDecoder().decode(bytes.subarray(0, Number(length))))).toEqual({ key: "products_açaí" });
    expect(bytes.subarray(Number(length))).toEqual(packed);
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
