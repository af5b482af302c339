// A stand-in for the host behind `invoke` in page tests: an in-memory store, file cache
// and brand folder, and a relay to a tiny catalogue server whose answers a test can change.
import { buildSettings } from "../../src/build-settings";
import type { CategoryNode } from "../../src/records/categories";
import type { CompanyRecord } from "../../src/records/company";
import type { ProductRecord } from "../../src/records/product";

export const CACHE_ROOT = "/cache/com.zelvonet.desktop";

export interface FakeServer {
  company: CompanyRecord;
  products: ProductRecord[];
  categories: CategoryNode[];
  /** Status (or "down" for no connection) per route: "companies", "categories", "products", "root". */
  faults: Record<string, number | "down" | "malformed">;
  /** Routes whose next answer only is a 500. */
  failOnce: Set<string>;
  /** Picture addresses that fail to download. */
  brokenPictures: Set<string>;
  online: boolean;
}

export interface FakeHost {
  store: Map<string, string>;
  files: Map<string, string>;
  brand: Map<string, string>;
  server: FakeServer;
  calls: { command: string; args: Record<string, unknown> }[];
  downloads: string[];
  /** Commands that fail with this text. */
  failing: Map<string, string>;
  /** Commands that wait for this promise before they run. */
  held: Map<string, Promise<unknown>>;
  invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  count: (command: string) => number;
}

export function product(id: number, pictures: string[] = [`http://media/p/${id}.webp`], extra: Partial<ProductRecord> = {}): ProductRecord {
  return {
    id,
    codigo: `RF-${id}`,
    titulo: `Peça ${id}`,
    produtos_imagens: pictures.map((webp) => ({ webp })),
    ...extra,
  };
}

export function makeServer(count = 3): FakeServer {
  return {
    company: {
      id: 7,
      nome: "Acme Peças",
      slug: "acme",
      versao: 3,
      total_produtos: count,
      logo: "http://media/c/logo.png",
      logo_dark: "http://media/c/logo-dark.png",
      icon: "http://media/c/icon.png",
      capa: "http://media/c/capa.jpg",
      empresa_cor: "0c66c0",
    },
    products: Array.from({ length: count }, (_, i) => product(101 + i)),
    categories: [{ id_categoria: 1, categoria: "Filtros" }],
    faults: {},
    failOnce: new Set(),
    brokenPictures: new Set(),
    online: true,
  };
}

function route(url: string): string {
  const path = new URL(url).pathname.slice(new URL(buildSettings.apiBase).pathname.length);
  if (path.startsWith("/companies//list/")) return "companies";
  if (path.startsWith("/categories/")) return "categories";
  if (path.startsWith("/products/")) return "products";
  return "root";
}

export function createFakeHost(server: FakeServer = makeServer()): FakeHost {
  const host: FakeHost = {
    store: new Map(),
    files: new Map(),
    brand: new Map(),
    server,
    calls: [],
    downloads: [],
    failing: new Map(),
    held: new Map(),
    count: (command) => host.calls.filter((call) => call.command === command).length,
    invoke: async (command, args = {}) => {
      host.calls.push({ command, args });
      await host.held.get(command);
      const failure = host.failing.get(command);
      if (failure !== undefined) throw failure;
      const relativePath = args.relativePath as string;
      const download = (url: string) => {
        host.downloads.push(url);
        if (!server.online) throw "Couldn't connect to server";
        if (server.brokenPictures.has(url)) throw "Falha ao baixar arquivo (404 Not Found)";
        return `bytes of ${url}`;
      };
      switch (command) {
        case "get_app_cache":
          return host.store.get(args.key as string) ?? null;
        case "save_app_cache":
          host.store.set(args.key as string, args.payload as string);
          return null;
        case "delete_app_cache":
          host.store.delete(args.key as string);
          return null;
        case "http_request": {
          if (!server.online) throw "Couldn't connect to server";
          const name = route(args.url as string);
          if (server.failOnce.delete(name)) return { status: 500, body: "{}" };
          const fault = server.faults[name];
          if (fault === "down") throw "Couldn't connect to server";
          if (fault === "malformed") return { status: 200, body: '{"products": [' };
          if (typeof fault === "number") return { status: fault, body: '{"message":"falha"}' };
          const bodies: Record<string, unknown> = {
            companies: [server.company],
            categories: { categorias: server.categories },
            products: { products: server.products, total_produtos: server.products.length, total: server.products.length },
            root: { status: "ok" },
          };
          return { status: 200, body: JSON.stringify(bodies[name]) };
        }
        case "download_cache_file":
          host.files.set(relativePath, download(args.url as string));
          return `${CACHE_ROOT}/${relativePath}`;
        case "download_remote_bytes":
          return Array.from(new TextEncoder().encode(download(args.url as string)));
        case "save_cache_file":
          host.files.set(relativePath, "saved");
          return `${CACHE_ROOT}/${relativePath}`;
        case "cache_file_exists":
          return host.files.has(relativePath);
        case "get_cache_file_path":
          if (!host.files.has(relativePath)) throw "Arquivo não encontrado no cache.";
          return `${CACHE_ROOT}/${relativePath}`;
        case "resolve_cache_file": {
          for (const ext of args.extensions as string[]) {
            const candidate = `${args.basePath as string}${ext}`;
            if (host.files.has(candidate)) return `${CACHE_ROOT}/${candidate}`;
          }
          return null;
        }
        case "clear_asset_cache":
          host.files.clear();
          host.brand.clear();
          return null;
        case "get_company_brand_asset_path":
          return host.brand.get(args.kind as string) ?? null;
        case "save_company_brand_asset": {
          const path = `${CACHE_ROOT}/tenants/${args.slug as string}/brand/${args.kind as string}.${args.extension as string}`;
          host.brand.set(args.kind as string, path);
          return path;
        }
        case "refresh_company_icon":
          return null;
        default:
          throw `unknown command ${command}`;
      }
    },
  };
  return host;
}
