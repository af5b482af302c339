// What a navigation to the home screen may carry, the session snapshot an Escape from a
// product page restores, and the stored view mode. Everything here comes from outside
// the screen (history state, storage), so each field is taken only with its own type.
import { pageStorage, readStored, writeStored } from "../host/local-storage";
import type { CatalogFilters } from "../search/catalog-filters";

export type ViewMode = "grid" | "list" | "resumida";

export const VIEW_MODE_KEY = "zelvo-desktop-view-mode";
export const SESSION_SNAPSHOT_KEY = "zelvo-desktop-catalog-snapshot";

export function isViewMode(value: unknown): value is ViewMode {
  return value === "grid" || value === "list" || value === "resumida";
}

export function readViewMode(storage: Storage | null = pageStorage()): ViewMode {
  const stored = readStored(VIEW_MODE_KEY, storage);
  return isViewMode(stored) ? stored : "grid";
}

export function writeViewMode(mode: ViewMode, storage: Storage | null = pageStorage()): void {
  writeStored(VIEW_MODE_KEY, mode, storage);
}

/** The fields of a navigation state that have their expected type; the rest is left out. */
export interface NavigationEntry {
  search?: string;
  filters?: Record<string, unknown>;
  showFavorites?: boolean;
  clearPlate?: true;
  viewMode?: ViewMode;
  selectedProductId?: number;
  restore?: true;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

export function readNavigationState(state: unknown): NavigationEntry {
  if (!isObject(state)) return {};
  const entry: NavigationEntry = {};
  if (typeof state.search === "string") entry.search = state.search;
  if (isObject(state.filters)) entry.filters = state.filters;
  if (typeof state.showFavorites === "boolean") entry.showFavorites = state.showFavorites;
  if (state.clearPlate === true) entry.clearPlate = true;
  if (isViewMode(state.viewMode)) entry.viewMode = state.viewMode;
  if (typeof state.selectedProductId === "number" && Number.isFinite(state.selectedProductId)) {
    entry.selectedProductId = state.selectedProductId;
  }
  if (state.restore === true) entry.restore = true;
  return entry;
}

/** The home screen's state as an Escape from a product page finds it again. */
export interface SessionSnapshot {
  filters: Record<string, unknown>;
  search: string;
  viewMode: ViewMode;
  showFavorites: boolean;
  selectedProductId: number | null;
}

/**
 * The snapshot kept for this window; null when missing, unparsable or without a filters
 * object. Other fields of the wrong type take their defaults.
 */
export function readSessionSnapshot(
  storage: Storage | null = sessionStore(),
  fallbackViewMode: ViewMode = "grid",
): SessionSnapshot | null {
  const raw = readStored(SESSION_SNAPSHOT_KEY, storage);
  if (raw === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isObject(parsed) || !isObject(parsed.filters)) return null;
  const entry = readNavigationState(parsed);
  return {
    filters: parsed.filters,
    search: entry.search ?? "",
    viewMode: entry.viewMode ?? fallbackViewMode,
    showFavorites: entry.showFavorites ?? false,
    selectedProductId: entry.selectedProductId ?? null,
  };
}

/** A refusing or full storage only loses the snapshot. */
export function writeSessionSnapshot(
  snapshot: { filters: CatalogFilters } & Omit<SessionSnapshot, "filters">,
  storage: Storage | null = sessionStore(),
): void {
  writeStored(SESSION_SNAPSHOT_KEY, JSON.stringify(snapshot), storage);
}

function sessionStore(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

/** The home screen's state at an entry to "/". */
export interface EntryState {
  search: string;
  /** Merged over the default filters by the filter state. */
  filters: unknown;
  showFavorites: boolean;
  viewMode: ViewMode;
  selectedProductId: number | null;
  welcomeOpen: boolean;
}

/**
 * With `restore` the session snapshot (when valid) gives everything and the welcome stays
 * closed; otherwise the navigation state does, field by field, and the welcome opens.
 */
export function entryState(state: unknown, storedViewMode: ViewMode, snapshot: () => SessionSnapshot | null): EntryState {
  const entry = readNavigationState(state);
  if (entry.restore) {
    const restored = snapshot();
    return {
      search: restored?.search ?? "",
      filters: restored?.filters ?? {},
      showFavorites: restored?.showFavorites ?? false,
      viewMode: restored?.viewMode ?? storedViewMode,
      selectedProductId: restored?.selectedProductId ?? null,
      welcomeOpen: false,
    };
  }
  return {
    search: entry.search ?? "",
    filters: entry.filters ?? {},
    showFavorites: entry.showFavorites ?? false,
    viewMode: entry.viewMode ?? storedViewMode,
    selectedProductId: entry.selectedProductId ?? null,
    welcomeOpen: true,
  };
}
