import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const hostInvoke = vi.fn();
let desktop = true;
vi.mock("../host/invoke", () => ({
  invoke: (command: string, args: unknown) => hostInvoke(command, args),
  isDesktop: () => desktop,
}));

const { fetchWithTimeout, normalizeHeaders, timeoutSeconds } = await import("./fetch-with-timeout");

describe("normalizeHeaders", () => {
  it.each([
    ["absent", undefined, {}],
    ["a Headers object, names lower-cased", new Headers({ Accept: "application/json", "X-A": "1" }), { accept: "application/json", "x-a": "1" }],
    ["pairs, a later one replacing", [["Accept", "a"], ["Accept", "b"], ["X", "y"]], { Accept: "b", X: "y" }],
    ["a plain object, copied", { Accept: "text/plain", Company: "rodaforte" }, { Accept: "text/plain", Company: "rodaforte" }],
  ])("%s", (_name, headers, expected) => {
    expect(normalizeHeaders(headers as HeadersInit)).toEqual(expected);
  });
});

describe("timeoutSeconds", () => {
  it.each([
    [0, 1],
    [1, 1],
    [1000, 1],
    [1001, 2],
    [8000, 8],
    [20000, 20],
    [20001, 21],
    [120000, 120],
  ])("%d ms sends %d s", (ms, seconds) => {
    expect(timeoutSeconds(ms)).toBe(seconds);
  });
});

describe("fetchWithTimeout in the desktop program", () => {
  beforeEach(() => {
    desktop = true;
    hostInvoke.mockReset();
  });

  it("relays method, headers, text body and whole seconds", async () => {
    hostInvoke.mockResolvedValue({ status: 200, body: '{"ok":1}' });
    const response = await fetchWithTimeout(
      "http://api.example/x",
      { method: "post", headers: [["Accept", "a"], ["Accept", "b"]], body: '{"a":1}', cache: "no-store" },
      20001,
    );
    expect(hostInvoke).toHaveBeenCalledWith("http_request", {
      method: "post",
      url: "http://api.example/x",
      headers: { Accept: "b" },
      body: '{"a":1}',
      timeoutSecs: 21,
    });
    expect(response.ok).toBe(true);
    expect(await response.json()).toEqual({ ok: 1 });
  });

  it("defaults to GET with no body member for a non-text body", async () => {
    hostInvoke.mockResolvedValue({ status: 200, body: "" });
    await fetchWithTimeout("http://api.example/x", { body: new Blob(["x"]) });
    const args = hostInvoke.mock.calls[0][1];
    expect(args).toEqual({ method: "GET", url: "http://api.example/x", headers: {}, timeoutSecs: 20 });
    expect("body" in args).toBe(false);
  });

  it("resolves error statuses with the body intact", async () => {
    hostInvoke.mockResolvedValue({ status: 404, body: '{"erro":"não"}' });
    const response = await fetchWithTimeout("http://api.example/x");
    expect(response.ok).toBe(false);
    expect(response.status).toBe(404);
    expect(response.headers.get("content-type")).toBe("application/json");
    expect(await response.text()).toBe('{"erro":"não"}');
  });

  it("rejects with the host's own text", async () => {
    hostInvoke.mockRejectedValue("Couldn't connect to server");
    await expect(fetchWithTimeout("http://api.example/x")).rejects.toBe("Couldn't connect to server");
  });

  it("rejects when a status cannot carry a body", async () => {
    hostInvoke.mockResolvedValue({ status: 204, body: "" });
    await expect(fetchWithTimeout("http://api.example/x")).rejects.toBeInstanceOf(TypeError);
  });
});

describe("fetchWithTimeout in a browser", () => {
  const realFetch = globalThis.fetch;
  beforeEach(() => {
    desktop = false;
    vi.useFakeTimers();
  });
  afterEach(() => {
    globalThis.fetch = realFetch;
    vi.useRealTimers();
  });

  it("aborts after the time-out", async () => {
    globalThis.fetch = vi.fn((_url, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) => {
        init!.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      }),
    ) as typeof fetch;
    const pending = fetchWithTimeout("http://api.example/x", {}, 500);
    const outcome = expect(pending).rejects.toMatchObject({ name: "AbortError" });
    await vi.advanceTimersByTimeAsync(500);
    await outcome;
  });

  it("prefers the caller's signal and clears its timer once settled", async () => {
    const response = new Response("ok");
    const spy = vi.fn(async () => response);
    globalThis.fetch = spy as typeof fetch;
    const own = new AbortController();
    await expect(fetchWithTimeout("http://api.example/x", { signal: own.signal, mode: "no-cors" }, 500)).resolves.toBe(response);
    expect(spy).toHaveBeenCalledWith("http://api.example/x", { signal: own.signal, mode: "no-cors" });
    expect(vi.getTimerCount()).toBe(0);
  });
});
