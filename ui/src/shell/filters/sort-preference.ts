// The sort order users chose, kept across screens and starts.
import { pageStorage, readStored, writeStored } from "../../host/local-storage";
import { isSortField, type SortField } from "../../search/catalog-filters";

export const SORT_FIELD_KEY = "zelvo-desktop-sort-field";

/** The stored sort order; anything unknown or unreadable reads as "access". */
export function readSortField(storage: Storage | null = pageStorage()): SortField {
  const stored = readStored(SORT_FIELD_KEY, storage);
  return isSortField(stored) ? stored : "access";
}

/** Written only when users change the order; a refusing storage keeps it for this window. */
export function writeSortField(field: SortField, storage: Storage | null = pageStorage()): void {
  writeStored(SORT_FIELD_KEY, field, storage);
}
