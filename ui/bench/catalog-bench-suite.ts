// The catalogue measurements that run inside the program's own window, through the page's
// real bridge (`invoke`) and search engine. Bundled by catalog-bench.mjs and evaluated in
// the window; each function returns plain figures.
import { snapshotTextPieces } from "../src/data/catalog-snapshot";
import { gzipTextPieces } from "../src/data/text-gzip";
import { invoke, TextUpload } from "../src/host/invoke";
import { prepareSearchIndexes } from "../src/search/engine";
import { mainImageAddress, type ProductRecord } from "../src/records/product";
import { latin1Json, snapshotParseSteps, type CatalogSnapshot } from "../src/records/snapshot";
import { runInSlices } from "../src/search/steps";

const now = () => performance.now();

interface Held {
  snapshot: CatalogSnapshot | null;
}
// What the page keeps between calls: the parsed catalogue, as the program keeps it.
const held: Held = { snapshot: null };

/** Fetches the snapshot text from the loopback data server (not timed) and keeps it parsed. */
export async function fetchSnapshot(url: string): Promise<{ chars: number; products: number }> {
  const text = await (await fetch(url)).text();
  held.snapshot = JSON.parse(text) as CatalogSnapshot;
  return { chars: text.length, products: held.snapshot.products.length };
}

export interface SaveRun {
  stringifyMs: number;
  invokeMs: number;
  totalMs: number;
}

/**
 * The held snapshot to the store, one call: as stringified, escaped to Latin-1, or (with the
 * worker's source) as the snapshot store saves it now, escaped and compressed in a worker while
 * it is written, its compressed parts sent to the host meanwhile.
 */
export async function timeSave(key: string, rounds: number, latin1 = false, gzipWorkerSource?: string): Promise<SaveRun[]> {
  const snapshot = held.snapshot;
  if (!snapshot) throw new Error("no snapshot held");
  const startWorker = gzipWorkerSource
    ? () => new Worker(URL.createObjectURL(new Blob([gzipWorkerSource], { type: "text/javascript" })))
    : null;
  const runs: SaveRun[] = [];
  for (let i = 0; i < rounds; i++) {
    const t0 = now();
    let payload: string | TextUpload;
    if (startWorker) {
      // As the program saves: compressed parts go to the host while the rest is written.
      const upload = new TextUpload("save_app_cache", true);
      const compressed = await gzipTextPieces(snapshotTextPieces(snapshot), (bytes) => upload.append(bytes), startWorker);
      if (!compressed) throw new Error("the text could not be compressed in a worker");
      payload = upload;
    } else {
      payload = latin1 ? latin1Json(snapshot) : JSON.stringify(snapshot);
    }
    const t1 = now();
    await invoke("save_app_cache", { key, payload });
    const t2 = now();
    runs.push({ stringifyMs: t1 - t0, invokeMs: t2 - t1, totalMs: t2 - t0 });
  }
  return runs;
}

export interface LoadRun {
  textMs: number;
  parsedMs: number;
  /** The same text parsed as the program does, in slices between the page's tasks. */
  slicedMs: number;
  products: number;
}

/** Stored snapshot → parsed products, the start-up read. */
export async function timeLoad(key: string, rounds: number, keep = false): Promise<LoadRun[]> {
  const runs: LoadRun[] = [];
  for (let i = 0; i < rounds; i++) {
    const t0 = now();
    const text = await invoke<string | null>("get_app_cache", { key });
    const t1 = now();
    if (typeof text !== "string") throw new Error(`nothing stored under ${key}`);
    const snapshot = JSON.parse(text) as CatalogSnapshot;
    const t2 = now();
    await runInSlices(snapshotParseSteps(text));
    const t3 = now();
    runs.push({ textMs: t1 - t0, parsedMs: t2 - t0, slicedMs: t1 - t0 + (t3 - t2), products: snapshot.products.length });
    if (keep) held.snapshot = snapshot;
  }
  return runs;
}

/** Builds the search indexes over the held catalogue, as the page does once it is shown. */
export function prepareIndexes(): { ms: number; products: number } {
  const products = held.snapshot?.products ?? [];
  const t0 = now();
  prepareSearchIndexes(products);
  return { ms: now() - t0, products: products.length };
}

export function dropHeld(): void {
  held.snapshot = null;
}

interface Relayed {
  status: number;
  body: string;
}

async function relayJson<T>(url: string, timeoutSecs: number): Promise<T> {
  const answer = await invoke<Relayed>("http_request", { method: "GET", url, headers: { Accept: "application/json" }, timeoutSecs });
  if (answer.status !== 200) throw new Error(`${url}: status ${answer.status}`);
  return JSON.parse(answer.body) as T;
}

/**
 * First start: company record, then products and categories at once, each relayed by the
 * host's `http_request` and parsed in the page, as the first download does.
 */
export async function timeFirstStart(apiBase: string, token: string, slug: string) {
  const query = `?company=${encodeURIComponent(slug)}`;
  const t0 = now();
  const companies = await relayJson<unknown[]>(`${apiBase}/companies//list/${token}${query}`, 20);
  const t1 = now();
  const [answer, categories] = await Promise.all([
    relayJson<{ products: ProductRecord[]; total_produtos?: number }>(`${apiBase}/products/${token}${query}`, 120),
    relayJson<{ categorias: unknown[] }>(`${apiBase}/categories/${token}${query}`, 30),
  ]);
  const t2 = now();
  held.snapshot = {
    company: companies[0] as CatalogSnapshot["company"],
    products: answer.products,
    categories: categories.categorias as CatalogSnapshot["categories"],
    totalProducts: answer.total_produtos ?? answer.products.length,
  };
  return { companyMs: t1 - t0, productsMs: t2 - t1, totalMs: t2 - t0, products: answer.products.length };
}

/**
 * Main pictures of the held catalogue into the file cache: `workers` downloads at once
 * sharing one cursor, each through `download_cache_file` (the bytes never reach the page).
 */
export async function timePictures(limit: number, workers: number, folder: string) {
  const products = held.snapshot?.products ?? [];
  const jobs: { url: string; relativePath: string }[] = [];
  for (const product of products) {
    const url = mainImageAddress(product);
    if (!url) continue;
    const extension = (url.match(/\.(\w+)(?:\?|$)/)?.[1] ?? "jpg").toLowerCase();
    jobs.push({ url, relativePath: `${folder}/${product.id}/main.${extension}` });
    if (jobs.length >= limit) break;
  }
  let cursor = 0;
  let failed = 0;
  let firstError = "";
  const t0 = now();
  await Promise.all(
    Array.from({ length: workers }, async () => {
      while (cursor < jobs.length) {
        const job = jobs[cursor++];
        try {
          await invoke("download_cache_file", job);
        } catch (error) {
          failed++;
          firstError ||= String(error);
        }
      }
    }),
  );
  const ms = now() - t0;
  return { images: jobs.length, failed, firstError, ms, perSecond: ((jobs.length - failed) / ms) * 1000 };
}
