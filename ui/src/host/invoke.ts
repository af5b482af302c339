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
 * Calls a host command. Resolves with the command's result; rejects with the host's
 * failure text itself (a plain string, never an Error).
 */
export async function invoke<T = unknown>(command: string, args: InvokeArgs = {}): Promise<T> {
  const { token, endpoint } = bridgeInfo();
  let response: Response;
  try {
    response = await fetch(`${endpoint}${encodeURIComponent(command)}`, {
      method: "POST",
      headers: { "X-Zelvo-Ipc": token, "Content-Type": "application/json" },
      body: JSON.stringify(args ?? {}),
    });
  } catch (error) {
    throw String(error instanceof Error ? error.message : error);
  }
  const text = await readAll(response);
  if (!response.ok) throw text;
  // Text results come raw, everything else as JSON.
  if (response.headers.get("X-Zelvo-Result") === "text") return text as T;
  return (text.length === 0 ? null : JSON.parse(text)) as T;
}

/** Byte arrays cross the bridge as arrays of integers 0 to 255. */
export function bytesToJson(bytes: Uint8Array): number[] {
  return Array.from(bytes);
}

export function bytesFromJson(values: number[]): Uint8Array {
  return Uint8Array.from(values);
}
