import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bytesFromJson, bytesToJson, invoke, isDesktop } from "./invoke";

type Answer = { status: number; body: string; headers?: Record<string, string> };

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
