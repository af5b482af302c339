// The starred products of one company, kept in the page's local storage.
import { pageStorage, readStored, writeStored } from "../host/local-storage";

export function favoritesKey(slug: string): string {
  return `zelvo-desktop-favorites-${slug}`;
}

/** The stored ids; anything unreadable counts as none, and only whole numbers above 0 are kept. */
export function readFavoriteIds(slug: string, storage: Storage | null = pageStorage()): Set<number> {
  if (slug === "") return new Set();
  const raw = readStored(favoritesKey(slug), storage);
  if (raw === null) return new Set();
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return new Set();
  }
  if (!Array.isArray(parsed)) return new Set();
  return new Set(parsed.filter((id): id is number => typeof id === "number" && Number.isInteger(id) && id > 0));
}

/** Writes the whole set, in the order the ids were added; a refusing storage keeps it for this run. */
export function writeFavoriteIds(slug: string, ids: ReadonlySet<number>, storage: Storage | null = pageStorage()): void {
  writeStored(favoritesKey(slug), JSON.stringify([...ids]), storage);
}
