// The page's side of the command bridge. In the desktop program the host injects a
// per-launch token into the top frame; every call is a POST of the JSON arguments to
// the reserved path of the app's own scheme, carrying that token.

interface HostBridgeInfo {
  token: string;
  endpoint: string;
}

declare global {
  interface Window {
    __ZELVO_IPC__?: HostBridgeInfo;
  }
}

export type InvokeArgs = Record<string, unknown>;

/** True inside the desktop program (host commands available), false in a plain browser. */
export function isDesktop(): boolean {
  return typeof window !== "undefined" && typeof window.__ZELVO_IPC__?.token === "string";
}

function bridgeInfo(): HostBridgeInfo {
  const info = typeof window !== "undefined" ? window.__ZELVO_IPC__ : undefined;
  if (!info) throw "Comandos do aplicativo indisponíveis fora do programa desktop.";
  return info;
}

async function readAll(response: Response): Promise<string> {
  // Reading the stream chunk by chunk is markedly faster in WebKitGTK than text().
  const body = response.body;
  if (!body) return response.text();
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return parts.join("");
}

/**
 * A large stored text arrives as the gzip member it is kept as: WebKit hands a scheme answer
 * over in small pieces, one main-loop turn each, so a sevenfold smaller answer inflated
 * natively here is far faster than the text itself.
 */
async function readGzipText(response: Response): Promise<string> {
  const body = response.body ?? new Response(await response.arrayBuffer()).body;
  if (!body) return "";
  const reader = body.pipeThrough(new DecompressionStream("gzip")).pipeThrough(new TextDecoderStream()).getReader();
  const parts: string[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
  }
  return parts.join("");
}

// A text argument this long travels raw after the other arguments rather than inside their
// JSON: the page then never escapes a whole catalogue, nor the host parse it.
const RAW_TEXT_FROM = 256 * 1024;

/**
 * A text argument already compressed into one gzip member. It travels as those bytes after
 * the other arguments; the host inflates and checks it (a command must accept that form).
 */
export class GzipText {
  constructor(readonly gzip: Uint8Array) {}
}

// Bytes, never a Blob: WebKitGTK's own process crashed reading a Blob body of a request to
// the app's scheme.
function concatBytes(head: Uint8Array, tail: Uint8Array): Uint8Array<ArrayBuffer> {
  const body = new Uint8Array(head.length + tail.length);
  body.set(head);
  body.set(tail, head.length);
  return body;
}

function requestBody(args: InvokeArgs): { body: string | Uint8Array<ArrayBuffer>; headers: Record<string, string> } {
  for (const [member, value] of Object.entries(args)) {
    const packed = value instanceof GzipText;
    if (!packed && (typeof value !== "string" || value.length < RAW_TEXT_FROM)) continue;
    const rest = JSON.stringify({ ...args, [member]: undefined });
    const restBytes = new TextEncoder().encode(rest);
    if (packed) return { body: concatBytes(restBytes, value.gzip), headers: { "X-Zelvo-Text-Member": `${member};${restBytes.length};gzip` } };
    return { body: rest + value, headers: { "X-Zelvo-Text-Member": `${member};${restBytes.length}` } };
  }
  return { body: JSON.stringify(args), headers: {} };
}

/**
 * Calls a host command. Resolves with the command's result; rejects with the host's
 * failure text itself (a plain string, never an Error).
 */
export async function invoke<T = unknown>(command: string, args: InvokeArgs = {}): Promise<T> {
  const { token, endpoint } = bridgeInfo();
  let response: Response;
  try {
    const { body, headers } = requestBody(args ?? {});
    response = await fetch(`${endpoint}${encodeURIComponent(command)}`, {
      method: "POST",
      headers: { "X-Zelvo-Ipc": token, "Content-Type": "application/json", ...headers },
      body,
    });
  } catch (error) {
    throw String(error instanceof Error ? error.message : error);
  }
  const kind = response.ok ? response.headers.get("X-Zelvo-Result") : null;
  if (kind === "gzip-text") {
    try {
      return (await readGzipText(response)) as T;
    } catch (error) {
      throw String(error instanceof Error ? error.message : error);
    }
  }
  const text = await readAll(response);
  if (!response.ok) throw text;
  // Text results come raw, everything else as JSON.
  if (kind === "text") return text as T;
  return (text.length === 0 ? null : JSON.parse(text)) as T;
}

/** Byte arrays cross the bridge as arrays of integers 0 to 255. */
export function bytesToJson(bytes: Uint8Array): number[] {
  return Array.from(bytes);
}

export function bytesFromJson(values: number[]): Uint8Array {
  return Uint8Array.from(values);
}
