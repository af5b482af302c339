// The browser's own database, used only in browser mode (development without the host):
// one object store per database, opened on first use and kept open for the page's life.

export interface KeyValueDatabase {
  get<T>(key: string): Promise<T | undefined>;
  put(key: string, value: unknown): Promise<void>;
  remove(key: string): Promise<void>;
  /** Deletes the whole database; later calls open a fresh one. */
  destroy(): Promise<void>;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error("Falha no banco de dados do navegador."));
  });
}

export function keyValueDatabase(name: string, storeName: string): KeyValueDatabase {
  let opening: Promise<IDBDatabase> | null = null;

  function open(): Promise<IDBDatabase> {
    if (typeof indexedDB === "undefined") return Promise.reject(new Error("Banco de dados do navegador indisponível."));
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const req = indexedDB.open(name, 1);
      req.onupgradeneeded = () => {
        if (!req.result.objectStoreNames.contains(storeName)) req.result.createObjectStore(storeName);
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error ?? new Error("Falha ao abrir o banco de dados do navegador."));
    }).catch((error: unknown) => {
      opening = null;
      throw error;
    });
    return opening;
  }

  async function withStore<T>(mode: IDBTransactionMode, run: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
    const db = await open();
    return request(run(db.transaction(storeName, mode).objectStore(storeName)));
  }

  return {
    get: <T>(key: string) => withStore("readonly", (store) => store.get(key) as IDBRequest<T | undefined>),
    put: async (key, value) => {
      await withStore("readwrite", (store) => store.put(value, key));
    },
    remove: async (key) => {
      await withStore("readwrite", (store) => store.delete(key));
    },
    destroy: async () => {
      const current = opening;
      opening = null;
      if (current) (await current.catch(() => null))?.close();
      if (typeof indexedDB === "undefined") return;
      await request(indexedDB.deleteDatabase(name));
    },
  };
}
