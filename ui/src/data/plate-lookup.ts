// Vehicle lookup by Brazilian licence plate: the server request and the reading of its
// answer, the application filters a vehicle selects in this catalogue, and the recent plates.
// The request goes out from the page itself (not through the host's relay).
import { buildSettings } from "../build-settings";
import { readStored, removeStored, writeStored } from "../host/local-storage";
import type { ProductRecord } from "../records/product";
import { DEFAULT_FILTERS } from "../search/catalog-filters";
import { facetOptions, looseEqual } from "../search/engine";
import { fourDigitNumbers } from "../search/year-rule";
import { getCompanySlug } from "./install-profile";
import { buildApiUrl } from "./server-client";

export const INVALID_PLATE_MESSAGE = "Informe uma placa válida.";
export const PLATE_NOT_FOUND_MESSAGE = "Placa não encontrada.";
export const PLATE_LOOKUP_FAILED_MESSAGE = "Erro ao consultar placa";
export const OFFLINE_MESSAGE = "Você está offline";
// The plate request has no limit of its own; the other API reads allow 20 s.
export const PLATE_TIMEOUT_MS = 20000;
export const RECENT_PLATES_LIMIT = 5;

export interface PlateVehicle {
  placa: string;
  montadora: string;
  modelo: string;
  ano: string;
  marca?: string;
  anoModelo?: string;
  anoFabricacao?: string;
  cor?: string;
  cilindrada?: string;
  chassi?: string;
}

export interface VehicleFilters {
  montadora: string;
  modelo: string;
  ano: string;
}

export interface RecentPlate {
  plate: string;
  vehicleLabel: string;
}

/** Letters and digits only, upper-cased: "abc-1d23" → "ABC1D23". */
export function normalizePlate(plate: string): string {
  return plate.replace(/[^A-Za-z0-9]/g, "").toUpperCase();
}

/** A vehicle value as text: texts trimmed, finite numbers in decimal, anything else empty. */
function valueText(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

const firstOf = (...values: string[]): string => values.find((v) => v !== "") ?? "";

/** Cubic centimetres (any text holding the digits) → litres with one decimal: 1598 → "1.6". */
export function displacementLitres(raw: string): string | undefined {
  const digits = raw.replace(/\D/g, "");
  if (digits === "") return undefined;
  const cc = Number.parseInt(digits, 10);
  if (!Number.isFinite(cc) || cc <= 0) return undefined;
  return (Math.round(cc / 100) / 10).toFixed(1);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** The server's vehicle record as the lookup result. */
export function mapVehicle(record: Record<string, unknown>): PlateVehicle {
  const read = (key: string) => valueText(record[key]);
  const extra = isObject(record.extra) ? record.extra : {};
  const brand = firstOf(read("marca"), read("montadora"));
  const modelYear = firstOf(read("ano_modelo"), read("anoModelo"), read("ano"));
  const manufactureYear = firstOf(read("ano_fabricacao"), read("anoFabricacao"));
  const rawDisplacement = firstOf(read("cilindradas"), read("cilindrada"), valueText(extra.cilindradas), valueText(extra.cilindrada));
  const vehicle: PlateVehicle = {
    placa: read("placa"),
    montadora: firstOf(read("montadora"), brand),
    modelo: read("modelo"),
    ano: firstOf(read("ano"), modelYear),
  };
  const optional: [keyof PlateVehicle, string | undefined][] = [
    ["marca", brand],
    ["anoModelo", modelYear],
    ["anoFabricacao", manufactureYear],
    ["cor", read("cor")],
    ["cilindrada", displacementLitres(rawDisplacement)],
    ["chassi", read("chassi")],
  ];
  for (const [key, value] of optional) if (value) vehicle[key] = value;
  return vehicle;
}

/** "VOLKSWAGEN GOL 2015": maker, model and year, upper-cased. */
export function vehicleLabel(vehicle: Pick<PlateVehicle, "montadora" | "modelo" | "ano">): string {
  return [vehicle.montadora, vehicle.modelo, vehicle.ano]
    .map((part) => (part ?? "").trim())
    .filter((part) => part !== "")
    .join(" ")
    .toUpperCase();
}

export interface PlateRequestOptions {
  fetch?: typeof fetch;
  apiBase?: string;
  token?: string;
  slug?: string;
  timeoutMs?: number;
}

/** The plate's address on the server: /plate/{plate}/{token}?company={slug}. */
export function plateUrl(plate: string, options: PlateRequestOptions = {}): string {
  const token = options.token ?? buildSettings.apiToken;
  return buildApiUrl(`/plate/${encodeURIComponent(plate)}/${token}`, { company: options.slug ?? getCompanySlug() }, options.apiBase);
}

/**
 * Asks the server which vehicle carries the plate. Rejects with an Error whose message is
 * the text the user sees.
 */
export async function requestVehicle(plate: string, options: PlateRequestOptions = {}): Promise<PlateVehicle> {
  const normalized = normalizePlate(plate);
  if (normalized.length < 7) throw new Error(INVALID_PLATE_MESSAGE);
  const doFetch = options.fetch ?? fetch;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? PLATE_TIMEOUT_MS);
  try {
    const response = await doFetch(plateUrl(normalized, options), {
      method: "GET",
      headers: { Accept: "application/json" },
      signal: controller.signal,
    });
    if (!response.ok) throw new Error(`Erro ao consultar placa (${response.status})`);
    const answer: unknown = await response.json();
    if (!isObject(answer) || answer.status !== "ok" || !isObject(answer.veiculo)) {
      const message = isObject(answer) && typeof answer.message === "string" && answer.message.trim() !== "" ? answer.message : PLATE_NOT_FOUND_MESSAGE;
      throw new Error(message);
    }
    return mapVehicle(answer.veiculo);
  } finally {
    clearTimeout(timer);
  }
}

/** The year option a vehicle's year text selects among the offered ones. */
export function matchYearOption(options: readonly string[], ano: string): string {
  const exact = options.find((option) => looseEqual(option, ano));
  if (exact !== undefined) return exact;
  const wanted = ano.match(/\d{4}/)?.[0];
  if (wanted === undefined) return options.find((option) => option.includes(ano)) ?? ano;
  const year = Number(wanted);
  const found = options.find((option) => {
    const numbers = fourDigitNumbers(option);
    if (numbers.length === 0) return option.includes(ano);
    if (numbers.length === 1) return numbers[0] === year;
    const [a, b] = numbers;
    return Math.min(a, b) <= year && year <= Math.max(a, b);
  });
  return found ?? ano;
}

/**
 * The application filters a vehicle selects, read from the options of the whole catalogue
 * (no search, no other filter): the offered spelling where one is loosely equal, else the
 * vehicle's own upper-cased.
 */
export function deriveVehicleFilters(products: readonly ProductRecord[], vehicle: PlateVehicle): VehicleFilters {
  const optionsFor = (montadora: string, modelo: string) =>
    facetOptions(products, { ...DEFAULT_FILTERS, montadora, modelo }, "", null);
  const maker = optionsFor("", "").manufacturers.find((m) => looseEqual(m, vehicle.montadora)) ?? vehicle.montadora.toUpperCase();
  const model = optionsFor(maker, "").models.find((m) => looseEqual(m, vehicle.modelo)) ?? vehicle.modelo.toUpperCase();
  const year = matchYearOption(optionsFor(maker, model).years, vehicle.ano);
  return { montadora: maker, modelo: model, ano: year };
}

// --- recent plates ---------------------------------------------------------------------------

export function recentPlatesKey(slug: string = getCompanySlug()): string {
  return `zelvo-desktop:recent-plates:${slug}`;
}

export function readRecentPlates(slug?: string): RecentPlate[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(readStored(recentPlatesKey(slug)) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((entry): entry is Record<string, unknown> => isObject(entry) && typeof entry.plate === "string" && entry.plate.trim() !== "")
    .map((entry) => ({ plate: entry.plate as string, vehicleLabel: typeof entry.vehicleLabel === "string" ? entry.vehicleLabel : "" }))
    .slice(0, RECENT_PLATES_LIMIT);
}

/** Puts the plate first (once), keeps five, and returns the new list. */
export function addRecentPlate(plate: string, label: string, slug?: string): RecentPlate[] {
  const normalized = plate.trim().toUpperCase();
  if (normalized === "") return readRecentPlates(slug);
  const next = [{ plate: normalized, vehicleLabel: label.trim() }, ...readRecentPlates(slug).filter((entry) => entry.plate !== normalized)].slice(
    0,
    RECENT_PLATES_LIMIT,
  );
  writeStored(recentPlatesKey(slug), JSON.stringify(next));
  return next;
}

export function clearRecentPlates(slug?: string): void {
  removeStored(recentPlatesKey(slug));
}
