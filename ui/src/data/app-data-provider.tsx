// The catalogue the screens show: the stored snapshot at once, else a first download,
// and the operations the synchronisation and the screens use to change it.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { CategoryNode } from "../records/categories";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import type { CatalogSnapshot } from "../records/snapshot";
import {
  bootstrapCatalog,
  fetchCategoryTree,
  fetchFreshCatalog,
  forgetStartupLoad,
  SAVE_FAILED_WARNING,
  type LoadPhase,
  type LoadReport,
} from "./catalog-loader";
import { clearCatalogData, firstScreenReadAhead, loadCatalogSnapshot, saveCatalogSnapshot } from "./catalog-snapshot";
import { isForcedOffline } from "./connectivity";
import { clearImageMemo } from "./image-cache";
import { useNetwork } from "./network-provider";

export const UNKNOWN_ERROR = "Erro desconhecido";
export const CLEAR_FAILED_MESSAGE = "Erro ao remover dados locais";
export const REFRESH_OFFLINE_MESSAGE = "Sem conexão com a internet para atualizar os dados.";

export interface AppDataState {
  company: CompanyRecord | null;
  products: ProductRecord[];
  categories: CategoryNode[];
  totalProducts: number;
  /**
   * While the stored catalogue is read at start-up (products still empty, loading): its
   * first products in the stored order, to show as they are. Empty otherwise.
   */
  firstScreen: ProductRecord[];
  loading: boolean;
  loadPhase: LoadPhase;
  error: string | null;
  refresh: () => Promise<void>;
  applySyncedData: (snapshot: CatalogSnapshot) => void;
  applySyncedCompany: (company: CompanyRecord) => void;
  clearCache: () => Promise<void>;
  setLoadError: (error: string | null) => void;
}

const AppDataContext = createContext<AppDataState | null>(null);

function errorText(error: unknown, fallback: string): string {
  return error instanceof Error ? error.message : fallback;
}

interface Catalog {
  company: CompanyRecord | null;
  products: ProductRecord[];
  categories: CategoryNode[];
  totalProducts: number;
}

const EMPTY: Catalog = { company: null, products: [], categories: [], totalProducts: 0 };
const NO_PRODUCTS: ProductRecord[] = [];

function sameCatalog(a: Catalog, b: Catalog): boolean {
  return a.company === b.company && a.products === b.products && a.categories === b.categories && a.totalProducts === b.totalProducts;
}

export function AppDataProvider({ children }: { children: ReactNode }) {
  const { recheck, testOfflineMode } = useNetwork();
  // A first screen read before the first render is shown by it.
  const [ahead] = useState(firstScreenReadAhead);
  const [catalog, setCatalog] = useState<Catalog>(() =>
    ahead ? { ...EMPTY, company: ahead.company, totalProducts: ahead.totalProducts } : EMPTY,
  );
  const [loading, setLoading] = useState(true);
  const [loadPhase, setLoadPhase] = useState<LoadPhase>(ahead ? "firstScreen" : "idle");
  const [firstScreen, setFirstScreen] = useState<ProductRecord[]>(() => ahead?.products ?? NO_PRODUCTS);
  const [error, setError] = useState<string | null>(null);
  const mounted = useRef(true);
  // The company shown so far came from the first screen only (a failed load then shows no company).
  const companyFromFirstScreen = useRef(ahead !== null);
  const categoryFillRunning = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const onReport = useCallback((report: LoadReport) => {
    if (!mounted.current) return;
    setLoadPhase(report.phase);
    setFirstScreen(report.firstScreen ?? NO_PRODUCTS);
    if (report.company) companyFromFirstScreen.current = report.phase === "firstScreen";
    if (report.company) {
      const company = report.company;
      setCatalog((current) => {
        const next = {
          company,
          products: report.products ?? current.products,
          categories: report.categories ?? current.categories,
          totalProducts: report.totalProducts ?? current.totalProducts,
        };
        return sameCatalog(current, next) ? current : next;
      });
    }
    // Stored data is on screen: the page is usable while the preparation goes on.
    if (report.phase === "cache") setLoading(false);
  }, []);

  useEffect(() => {
    bootstrapCatalog(onReport).then(
      (snapshot) => {
        if (!mounted.current) return;
        setCatalog({
          company: snapshot.company,
          products: snapshot.products,
          categories: snapshot.categories ?? [],
          totalProducts: snapshot.totalProducts,
        });
      },
      (failure: unknown) => {
        if (!mounted.current) return;
        if (companyFromFirstScreen.current) setCatalog(EMPTY);
        setError(errorText(failure, UNKNOWN_ERROR));
      },
    ).finally(() => {
      if (!mounted.current) return;
      setFirstScreen(NO_PRODUCTS);
      setLoading(false);
      setLoadPhase("idle");
    });
  }, [onReport]);

  // Pictures are looked up again whenever the forced offline mode changes.
  const firstMode = useRef(true);
  useEffect(() => {
    if (firstMode.current) {
      firstMode.current = false;
      return;
    }
    clearImageMemo();
  }, [testOfflineMode]);

  // A catalogue shown without categories keeps asking for them once loading ends.
  const noCategories = catalog.categories.length === 0;
  useEffect(() => {
    if (loading || !noCategories || categoryFillRunning.current) return;
    categoryFillRunning.current = true;
    void (async () => {
      try {
        const stored = await loadCatalogSnapshot().catch(() => null);
        let categories = stored?.categories ?? [];
        if (categories.length === 0) {
          categories = await fetchCategoryTree();
          if (categories.length > 0 && stored) {
            await saveCatalogSnapshot({ ...stored, categories }).catch((failure: unknown) =>
              console.warn(SAVE_FAILED_WARNING, failure),
            );
          }
        }
        if (categories.length > 0 && mounted.current) {
          setCatalog((current) => (current.categories.length === 0 ? { ...current, categories } : current));
        }
      } finally {
        categoryFillRunning.current = false;
      }
    })();
  }, [loading, noCategories]);

  const refresh = useCallback(async () => {
    setLoading(true);
    setError(null);
    forgetStartupLoad();
    try {
      await recheck();
      if (isForcedOffline()) throw new Error(REFRESH_OFFLINE_MESSAGE);
      const snapshot = await fetchFreshCatalog();
      if (mounted.current) setCatalog(snapshot);
      // The large save runs after the new data is on screen.
      setTimeout(() => {
        saveCatalogSnapshot(snapshot).catch((failure: unknown) => console.warn(SAVE_FAILED_WARNING, failure));
      }, 0);
    } catch (failure) {
      if (mounted.current) setError(errorText(failure, UNKNOWN_ERROR));
    } finally {
      if (mounted.current) {
        setLoading(false);
        setLoadPhase("idle");
      }
    }
  }, [recheck]);

  const applySyncedData = useCallback((snapshot: CatalogSnapshot) => {
    setCatalog({
      company: snapshot.company,
      products: snapshot.products ?? [],
      categories: snapshot.categories ?? [],
      totalProducts: snapshot.totalProducts,
    });
    setError(null);
  }, []);

  const applySyncedCompany = useCallback((company: CompanyRecord) => {
    setCatalog((current) => ({ ...current, company }));
    setError(null);
  }, []);

  const clearCache = useCallback(async () => {
    setLoading(true);
    setError(null);
    forgetStartupLoad();
    try {
      await clearCatalogData();
      if (mounted.current) setCatalog(EMPTY);
    } catch (failure) {
      if (mounted.current) setError(errorText(failure, CLEAR_FAILED_MESSAGE));
      throw failure;
    } finally {
      if (mounted.current) {
        setLoading(false);
        setLoadPhase("idle");
      }
    }
  }, []);

  const setLoadError = useCallback((text: string | null) => setError(text), []);

  const value = useMemo<AppDataState>(
    () => ({
      ...catalog,
      firstScreen,
      loading,
      loadPhase,
      error,
      refresh,
      applySyncedData,
      applySyncedCompany,
      clearCache,
      setLoadError,
    }),
    [catalog, firstScreen, loading, loadPhase, error, refresh, applySyncedData, applySyncedCompany, clearCache, setLoadError],
  );
  return <AppDataContext.Provider value={value}>{children}</AppDataContext.Provider>;
}

export function useAppData(): AppDataState {
  const state = useContext(AppDataContext);
  if (!state) throw new Error("useAppData deve ser usado dentro de AppDataProvider");
  return state;
}
