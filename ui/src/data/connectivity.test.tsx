import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildSettings } from "../build-settings";

const hostInvoke = vi.fn();
let desktop = true;
vi.mock("../host/invoke", () => ({
  invoke: (command: string, args: unknown) => hostInvoke(command, args),
  isDesktop: () => desktop,
}));
vi.mock("./install-profile", () => ({ getCompanySlug: () => "acme" }));
// The relay drops the cache option on the way to the host, so it is read where the probe hands it over.
const requestOptions = vi.fn();
vi.mock("./fetch-with-timeout", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./fetch-with-timeout")>();
  return {
    ...actual,
    fetchWithTimeout: (url: string, options: RequestInit, timeoutMs: number) => {
      requestOptions(url, options, timeoutMs);
      return actual.fetchWithTimeout(url, options, timeoutMs);
    },
  };
});

const connectivity = await import("./connectivity");
const { NetworkProvider, useNetwork } = await import("./network-provider");
const { checkReachability, isOnlineNow, setForcedOffline, subscribeConnectivity } = connectivity;

const companyUrl = `${buildSettings.apiBase}/companies//list/${buildSettings.apiToken}?company=acme`;
const rootUrl = `${buildSettings.apiBase}/`;

/** The host's relay: status per address, a missing address is a connection failure. */
function relay(statuses: Record<string, number>) {
  hostInvoke.mockImplementation(async (_command: string, args: { url: string }) => {
    const status = statuses[args.url];
    if (status === undefined) throw "Couldn't connect to server";
    return { status, body: "{}" };
  });
}

const probedUrls = () => hostInvoke.mock.calls.map((call) => call[1].url);

function setEngineOnline(online: boolean) {
  Object.defineProperty(window.navigator, "onLine", { configurable: true, get: () => online });
}

beforeEach(() => {
  desktop = true;
  hostInvoke.mockReset();
  requestOptions.mockReset();
  setForcedOffline(false);
  setEngineOnline(true);
  localStorage.clear();
});

describe("reachability in the desktop program", () => {
  it.each([
    ["an error status on the company address counts", { [companyUrl]: 500 }, true, [companyUrl]],
    ["the API root answers when the company address fails", { [rootUrl]: 404 }, true, [companyUrl, rootUrl]],
    ["no answer from either is offline, the web site is never probed", {}, false, [companyUrl, rootUrl]],
  ])("%s", async (_name, statuses, expected, urls) => {
    relay(statuses);
    await expect(checkReachability()).resolves.toBe(expected);
    expect(probedUrls()).toEqual(urls);
  });

  it("probes without cache, JSON accepted, 8 seconds", async () => {
    relay({ [companyUrl]: 200 });
    await checkReachability();
    expect(requestOptions).toHaveBeenCalledWith(companyUrl, expect.objectContaining({ cache: "no-store" }), 8000);
    expect(hostInvoke).toHaveBeenCalledWith("http_request", {
      method: "GET",
      url: companyUrl,
      headers: { Accept: "application/json" },
      timeoutSecs: 8,
    });
  });

  it("is never online in forced offline mode and asks nothing", async () => {
    relay({ [companyUrl]: 200 });
    setForcedOffline(true);
    await expect(isOnlineNow()).resolves.toBe(false);
    expect(hostInvoke).not.toHaveBeenCalled();
  });
});

describe("reachability in a browser", () => {
  const realFetch = globalThis.fetch;
  afterEach(() => {
    globalThis.fetch = realFetch;
  });

  it("answers offline at once when the engine says so", async () => {
    desktop = false;
    setEngineOnline(false);
    globalThis.fetch = vi.fn() as typeof fetch;
    await expect(checkReachability()).resolves.toBe(false);
    expect(globalThis.fetch).not.toHaveBeenCalled();
  });

  it("falls back to the web site's icon without cross-origin checks", async () => {
    desktop = false;
    const fetchSpy = vi.fn(async (url: string, _init?: RequestInit) => {
      if (url.endsWith("/favicon.ico")) return new Response(null, { status: 200 });
      throw new TypeError("Failed to fetch");
    });
    globalThis.fetch = fetchSpy as unknown as typeof fetch;
    await expect(checkReachability()).resolves.toBe(true);
    const last = fetchSpy.mock.calls.at(-1)!;
    expect(last[0]).toBe(`${buildSettings.webBase}/favicon.ico`);
    expect(last[1]).toMatchObject({ mode: "no-cors", cache: "no-store" });
  });
});

describe("connectivity events", () => {
  it("tells offline at once and online only after a probe", async () => {
    relay({});
    const seen: boolean[] = [];
    const unsubscribe = subscribeConnectivity((online) => seen.push(online));
    window.dispatchEvent(new Event("offline"));
    expect(seen).toEqual([false]);
    window.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(seen).toEqual([false, false]));
    relay({ [companyUrl]: 200 });
    window.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(seen).toEqual([false, false, true]));
    unsubscribe();
    window.dispatchEvent(new Event("offline"));
    expect(seen).toHaveLength(3);
  });
});

function Status() {
  const { isOnline, isChecking, testOfflineMode, toggleTestOfflineMode } = useNetwork();
  return (
    <button onClick={toggleTestOfflineMode}>
      {`${isOnline ? "online" : "offline"} ${isChecking ? "checking" : "idle"} ${testOfflineMode ? "forced" : "free"}`}
    </button>
  );
}

describe("NetworkProvider", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("reports offline at once from the stored flag, making no request", async () => {
    localStorage.setItem("offline_mode_acme", "1");
    relay({ [companyUrl]: 200 });
    render(<NetworkProvider><Status /></NetworkProvider>);
    expect(screen.getByRole("button").textContent).toBe("offline idle forced");
    await act(async () => {});
    expect(hostInvoke).not.toHaveBeenCalled();
    expect(connectivity.isForcedOffline()).toBe(true);
  });

  it("checks twice at mount and twice again when forced offline mode is switched off", async () => {
    relay({ [companyUrl]: 200 });
    render(<NetworkProvider><Status /></NetworkProvider>);
    await vi.waitFor(() => expect(screen.getByRole("button").textContent).toBe("online idle free"));
    expect(probedUrls()).toEqual([companyUrl, companyUrl]);
    await act(async () => screen.getByRole("button").click());
    expect(probedUrls()).toHaveLength(2);
    await act(async () => screen.getByRole("button").click());
    await vi.waitFor(() => expect(screen.getByRole("button").textContent).toBe("online idle free"));
    expect(probedUrls()).toHaveLength(4);
  });

  it("turns online after the first probe and toggles the stored flag", async () => {
    relay({ [companyUrl]: 500 });
    render(<NetworkProvider><Status /></NetworkProvider>);
    await vi.waitFor(() => expect(screen.getByRole("button").textContent).toBe("online idle free"));
    await act(async () => screen.getByRole("button").click());
    expect(screen.getByRole("button").textContent).toBe("offline idle forced");
    expect(localStorage.getItem("offline_mode_acme")).toBe("1");
    await act(async () => screen.getByRole("button").click());
    expect(localStorage.getItem("offline_mode_acme")).toBeNull();
    await vi.waitFor(() => expect(screen.getByRole("button").textContent).toBe("online idle free"));
  });

  it("re-checks exactly once, 5 seconds after failing while the engine says online", async () => {
    vi.useFakeTimers();
    relay({});
    render(<NetworkProvider><Status /></NetworkProvider>);
    await act(async () => {});
    expect(screen.getByRole("button").textContent).toBe("offline idle free");
    // Two checks at mount, each asking the company address and then the API root.
    expect(hostInvoke).toHaveBeenCalledTimes(4);
    await act(async () => vi.advanceTimersByTimeAsync(4999));
    expect(hostInvoke).toHaveBeenCalledTimes(4);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(hostInvoke).toHaveBeenCalledTimes(6);
    await act(async () => vi.advanceTimersByTimeAsync(30000));
    expect(hostInvoke).toHaveBeenCalledTimes(6);
  });

  it("fails outside its provider with its fixed message", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useNetwork())).toThrow("useNetwork deve ser usado dentro de NetworkProvider");
  });
});
