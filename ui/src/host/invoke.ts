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

// A stream's reads that find their data already there resolve one after another as
// microtasks, without the page getting a turn: a whole catalogue inflated and decoded in one
// task held the page for over half a second. Readers pause for a task after this long.
const READ_SLICE_MS = 20;
// Compressed bytes inflated in one step: about 0.5 MB of text, a few milliseconds.
const INFLATE_PIECE = 64 * 1024;

/** Every chunk of the reader handed to `take`, with a pause for the page every READ_SLICE_MS. */
async function readChunks<T>(reader: ReadableStreamDefaultReader<T>, take: (chunk: T) => void): Promise<void> {
  let sliceStart = performance.now();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return;
    take(value);
    if (performance.now() - sliceStart > READ_SLICE_MS) {
      await new Promise((resume) => setTimeout(resume, 0));
      sliceStart = performance.now();
    }
  }
}

async function readAll(response: Response): Promise<string> {
  // Reading the stream chunk by chunk is markedly faster in WebKitGTK than text().
  const body = response.body;
  if (!body) return response.text();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  await readChunks(body.getReader(), (chunk) => parts.push(decoder.decode(chunk, { stream: true })));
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
  // Fed in small pieces: the answer comes as one piece of megabytes, and inflating it at
  // once is a single step of over half a second for a catalogue.
  const inflate = new DecompressionStream("gzip");
  const writer = inflate.writable.getWriter();
  const feeding = (async () => {
    const source = body.getReader();
    for (;;) {
      const { done, value } = await source.read();
      if (done) break;
      for (let at = 0; at < value.length; at += INFLATE_PIECE) await writer.write(value.subarray(at, at + INFLATE_PIECE));
    }
    await writer.close();
  })();
  const parts: string[] = [];
  const reading = readChunks(inflate.readable.pipeThrough(new TextDecoderStream()).getReader(), (chunk) => parts.push(chunk));
  await Promise.all([feeding, reading]);
  return parts.join("");
}

// A text argument this long travels raw after the other arguments rather than inside their
// JSON: the page then never escapes a whole catalogue, nor the host parse it.
const RAW_TEXT_FROM = 256 * 1024;
// Longer than this, it goes ahead of the call in parts: WebKit copies a request's body in one
// go while the page waits, tens of milliseconds per megabyte (a 69 MB PDF held the page for
// 0.6-2 s; parts of 4 MiB still for ~280 ms once, parts of 1 MiB never over ~160 ms).
const PARTS_FROM = 4 * 1024 * 1024;
const PART_SIZE = 1024 * 1024;

/**
 * A text argument given as its UTF-8 bytes (a worker hands them over without a copy, and the
 * page never holds them as a string). The host checks they are UTF-8.
 */
export class Utf8Text {
  constructor(readonly bytes: Uint8Array<ArrayBuffer>) {}
}

function uploadId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/**
 * A text argument sent to the host in parts ahead of its command's call, as the parts become
 * available (a text compressed while it is written goes while the rest is still compressed).
 * Parts go one after another; pass the upload as the argument's value to `invoke`, which waits
 * for them and answers the first part's failure as the call's. Gzip parts together form one
 * gzip member, which the host checks as they arrive.
 */
export class TextUpload {
  readonly id = uploadId();
  private count = 0;
  private sent: Promise<void> = Promise.resolve();

  constructor(
    readonly command: string,
    readonly gzip: boolean,
  ) {}

  get parts(): number {
    return this.count;
  }

  append(part: string | Uint8Array<ArrayBuffer>): void {
    const index = this.count++;
    const spec = `${this.id};${index}${this.gzip ? ";gzip" : ""}`;
    this.sent = this.sent.then(async () => {
      const { token, endpoint } = bridgeInfo();
      let response: Response;
      try {
        response = await fetch(`${endpoint}${encodeURIComponent(this.command)}`, {
          method: "POST",
          headers: { "X-Zelvo-Ipc": token, "Content-Type": "application/octet-stream", "X-Zelvo-Part": spec },
          body: part,
        });
      } catch (error) {
        throw String(error instanceof Error ? error.message : error);
      }
      if (!response.ok) throw await readAll(response);
    });
    // The call answers a failure; until then it must not count as unhandled.
    this.sent.catch(() => undefined);
  }

  /** Settles once every part is through (rejects with the first failure). */
  finished(): Promise<void> {
    return this.sent;
  }
}

// Cut a text into parts of about PART_SIZE characters, never between the two halves of a
// surrogate pair (each part is sent as UTF-8 on its own).
function textParts(text: string): string[] {
  const parts: string[] = [];
  for (let start = 0; start < text.length; ) {
    let end = Math.min(start + PART_SIZE, text.length);
    if (end < text.length && (text.charCodeAt(end) & 0xfc00) === 0xdc00) end -= 1;
    parts.push(text.slice(start, end));
    start = end;
  }
  return parts;
}

function uploadOf(command: string, value: string | Utf8Text): TextUpload {
  const upload = new TextUpload(command, false);
  if (value instanceof Utf8Text) {
    const bytes = value.bytes;
    // Bytes may be cut anywhere: the host joins the parts before it reads them as text. Views
    // of the same buffer, not copies: the page allocates nothing for the parts.
    for (let start = 0; start < bytes.length; start += PART_SIZE) upload.append(bytes.subarray(start, start + PART_SIZE));
  } else {
    for (const part of textParts(value)) upload.append(part);
  }
  return upload;
}

// Bytes, never a Blob: WebKitGTK's own process crashed reading a Blob body of a request to
// the app's scheme.
function concatBytes(head: Uint8Array, tail: Uint8Array): Uint8Array<ArrayBuffer> {
  const body = new Uint8Array(head.length + tail.length);
  body.set(head);
  body.set(tail, head.length);
  return body;
}

type RequestBody = { body: string | Uint8Array<ArrayBuffer>; headers: Record<string, string> };

async function requestBody(command: string, args: InvokeArgs): Promise<RequestBody> {
  for (const [member, original] of Object.entries(args)) {
    let value = original;
    if (typeof value === "string" && value.length >= PARTS_FROM) value = uploadOf(command, value);
    else if (value instanceof Utf8Text && value.bytes.length >= PARTS_FROM) value = uploadOf(command, value);
    const special = value instanceof TextUpload || value instanceof Utf8Text;
    if (!special && (typeof value !== "string" || value.length < RAW_TEXT_FROM)) continue;
    const rest = JSON.stringify({ ...args, [member]: undefined });
    const restBytes = new TextEncoder().encode(rest);
    if (value instanceof TextUpload) {
      await value.finished();
      const spec = `${member};${restBytes.length}${value.gzip ? ";gzip" : ""}`;
      const headers: Record<string, string> = { "X-Zelvo-Text-Member": spec };
      // An upload that never got a part is simply an empty member.
      if (value.parts > 0) headers["X-Zelvo-Staged"] = value.id;
      return { body: rest, headers };
    }
    if (value instanceof Utf8Text) return { body: concatBytes(restBytes, value.bytes), headers: { "X-Zelvo-Text-Member": `${member};${restBytes.length}` } };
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
    const { body, headers } = await requestBody(command, args ?? {});
    response = await fetch(`${endpoint}${encodeURIComponent(command)}`, {
      method: "POST",
      headers: { "X-Zelvo-Ipc": token, "Content-Type": "application/json", ...headers },
      body,
    });
  } catch (error) {
    // A part's failure is already the host's text.
    throw typeof error === "string" ? error : String(error instanceof Error ? error.message : error);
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
