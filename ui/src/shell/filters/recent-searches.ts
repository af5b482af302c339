// The last top-bar searches of one installation, most recent first.
import { pageStorage, readStored, removeStored, writeStored } from "../../host/local-storage";

export const RECENT_SEARCHES_LIMIT = 5;

export function recentSearchesKey(slug: string): string {
  return `zelvo-desktop:recent-searches:${slug}`;
}

/** The stored list; a missing, unparsable or malformed value reads as empty. */
export function readRecentSearches(slug: string, storage: Storage | null = pageStorage()): string[] {
  const raw = readStored(recentSearchesKey(slug), storage);
  if (raw === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((entry): entry is string => typeof entry === "string" && entry.trim() !== "")
    .slice(0, RECENT_SEARCHES_LIMIT);
}

/** Puts the trimmed text first (removing earlier copies) and keeps the newest five. */
export function addRecentSearch(slug: string, text: string, storage: Storage | null = pageStorage()): string[] {
  const trimmed = text.trim();
  const current = readRecentSearches(slug, storage);
  if (!trimmed) return current;
  const next = [trimmed, ...current.filter((entry) => entry !== trimmed)].slice(0, RECENT_SEARCHES_LIMIT);
  // A full or refusing storage only loses the history, never the search itself.
  writeStored(recentSearchesKey(slug), JSON.stringify(next), storage);
  return next;
}

export function clearRecentSearches(slug: string, storage: Storage | null = pageStorage()): void {
  removeStored(recentSearchesKey(slug), storage);
}
