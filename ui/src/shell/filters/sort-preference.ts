// The sort order users chose, kept across screens and starts.
import { localStorageOrNull } from "../../host/local-storage";
import { isSortField, type SortField } from "../../search/catalog-filters";

export const SORT_FIELD_KEY = "zelvo-desktop-sort-field";

/** The stored sort order; anything unknown or unreadable reads as "access". */
export function readSortField(storage: Storage | null = localStorageOrNull()): SortField {
  try {
    const stored = storage?.getItem(SORT_FIELD_KEY);
    return isSortField(stored) ? stored : "access";
  } catch {
    return "access";
  }
}

/** Written only when users change the order; a refusing storage keeps it for this window. */
export function writeSortField(field: SortField, storage: Storage | null = localStorageOrNull()): void {
  try {
    storage?.setItem(SORT_FIELD_KEY, field);
  } catch {
    // The order still applies to the current screen.
  }
}
