// The web view's local storage, where the page keeps its small records (preferences,
// recent lists, the forced offline flag). It may be missing or refuse (storage switched
// off, quota full); a preference is never worth a crash, so nothing here throws: a
// refused read is "nothing stored", a refused write only lasts as long as the window.

/** The page's local storage, or null where it is missing or refused. */
export function pageStorage(): Storage | null {
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    return null;
  }
}

/** The stored text, or null when nothing is stored or the storage refuses. */
export function readStored(key: string, storage: Storage | null = pageStorage()): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores the text; false when the storage refuses. */
export function writeStored(key: string, value: string, storage: Storage | null = pageStorage()): boolean {
  try {
    if (!storage) return false;
    storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Removes the key; false when the storage refuses. */
export function removeStored(key: string, storage: Storage | null = pageStorage()): boolean {
  try {
    if (!storage) return false;
    storage.removeItem(key);
    return true;
  } catch {
    return false;
  }
}
