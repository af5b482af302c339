// The last top-bar searches of one installation, most recent first.
import { localStorageOrNull } from "../../host/local-storage";

export const RECENT_SEARCHES_LIMIT = 5;

export function recentSearchesKey(slug: string): string {
  return `zelvo-desktop:recent-searches:${slug}`;
}

/** The stored list; a missing, unparsable or malformed value reads as empty. */
export function readRecentSearches(slug: string, storage: Storage | null = localStorageOrNull()): string[] {
  let parsed: unknown;
  try {
    const raw = storage?.getItem(recentSearchesKey(slug));
    if (raw == null) return [];
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((entry): entry is string => typeof entry === "string" && entry.trim() !== "")
    .slice(0, RECENT_SEARCHES_LIMIT);
}

function write(slug: string, entries: string[], storage: Storage | null): void {
  try {
    storage?.setItem(recentSearchesKey(slug), JSON.stringify(entries));
  } catch {
    // A full or refusing storage only loses the history, never the search itself.
  }
}

/** Puts the trimmed text first (removing earlier copies) and keeps the newest five. */
export function addRecentSearch(slug: string, text: string, storage: Storage | null = localStorageOrNull()): string[] {
  const trimmed = text.trim();
  const current = readRecentSearches(slug, storage);
  if (!trimmed) return current;
  const next = [trimmed, ...current.filter((entry) => entry !== trimmed)].slice(0, RECENT_SEARCHES_LIMIT);
  write(slug, next, storage);
  return next;
}

export function clearRecentSearches(slug: string, storage: Storage | null = localStorageOrNull()): void {
  try {
    storage?.removeItem(recentSearchesKey(slug));
  } catch {
    // Nothing stored can be cleared.
  }
}
