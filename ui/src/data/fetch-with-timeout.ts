// The one request function of the UI. Inside the desktop program every request is
// relayed by the host (`http_request`), which answers with status and body text only;
// in a plain browser it is an ordinary fetch with an abort timer.
import { invoke, isDesktop } from "../host/invoke";

export const DEFAULT_TIMEOUT_MS = 20000;

export interface RelayedResponse {
  status: number;
  body: string;
}

export type HeadersOption = RequestInit["headers"] | Record<string, unknown>;

/** Any form of the headers option as a plain name → value object. */
export function normalizeHeaders(headers?: HeadersOption | null): Record<string, string> {
  const result: Record<string, string> = {};
  if (headers === undefined || headers === null) return result;
  if (typeof Headers !== "undefined" && headers instanceof Headers) {
    headers.forEach((value, name) => {
      result[name] = value;
    });
    return result;
  }
  if (Array.isArray(headers)) {
    for (const pair of headers) {
      if (Array.isArray(pair) && pair.length >= 2) result[String(pair[0])] = String(pair[1]);
    }
    return result;
  }
  if (typeof headers === "object") {
    for (const [name, value] of Object.entries(headers)) {
      if (value !== undefined && value !== null) result[name] = String(value);
    }
  }
  return result;
}

/** Whole seconds for the host's limit: any remainder takes the next second, never below 1. */
export function timeoutSeconds(timeoutMs: number): number | undefined {
  if (!Number.isFinite(timeoutMs)) return undefined;
  return Math.max(1, Math.ceil(timeoutMs / 1000));
}

/** The argument object of `http_request` for a fetch-style call. */
export function relayArguments(
  url: string,
  options: RequestInit,
  timeoutMs: number,
): Record<string, unknown> {
  const args: Record<string, unknown> = {
    method: options.method ?? "GET",
    url,
    headers: normalizeHeaders(options.headers),
  };
  // Only text bodies can cross the bridge; blobs and form data are dropped.
  if (typeof options.body === "string") args.body = options.body;
  const seconds = timeoutSeconds(timeoutMs);
  if (seconds !== undefined) args.timeoutSecs = seconds;
  return args;
}

export async function fetchWithTimeout(
  url: string,
  options: RequestInit = {},
  timeoutMs: number = DEFAULT_TIMEOUT_MS,
): Promise<Response> {
  if (isDesktop()) {
    const result = await invoke<RelayedResponse>("http_request", relayArguments(url, options, timeoutMs));
    // The host returns no headers; callers only read ok, status and json().
    return new Response(result.body, {
      status: result.status,
      headers: { "Content-Type": "application/json" },
    });
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    return await fetch(url, { ...options, signal: options.signal ?? controller.signal });
  } finally {
    clearTimeout(timer);
  }
}
