// The products picked for a side-by-side comparison: in memory only, at most four.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import type { ProductRecord } from "../records/product";
import { useAppData } from "./app-data-provider";

export const COMPARE_LIMIT = 4;

export interface CompareState {
  compareIds: number[];
  compareProducts: ProductRecord[];
  compareCount: number;
  isFull: boolean;
  isInCompare: (id: number) => boolean;
  toggleCompare: (id: number) => void;
  removeFromCompare: (id: number) => void;
  clearCompare: () => void;
  isModalOpen: boolean;
  openCompareModal: () => void;
  closeCompareModal: () => void;
}

const CompareContext = createContext<CompareState | null>(null);

/** Appends or removes; a full list takes nothing more. */
export function toggledCompareIds(ids: readonly number[], id: number): number[] {
  if (ids.includes(id)) return ids.filter((entry) => entry !== id);
  return ids.length >= COMPARE_LIMIT ? [...ids] : [...ids, id];
}

export function CompareProvider({ children }: { children: ReactNode }) {
  const { products } = useAppData();
  const [compareIds, setCompareIds] = useState<number[]>([]);
  const [isModalOpen, setModalOpen] = useState(false);

  // Ids whose product left the snapshot still count towards the limit, but show nothing.
  const compareProducts = useMemo(() => {
    const byId = new Map<unknown, ProductRecord>();
    if (compareIds.length > 0) for (const product of products) byId.set(product.id, product);
    return compareIds.map((id) => byId.get(id)).filter((product): product is ProductRecord => product !== undefined);
  }, [compareIds, products]);

  const toggleCompare = useCallback((id: number) => {
    setCompareIds((current) => {
      const next = toggledCompareIds(current, id);
      return next.length === current.length && next.every((entry, i) => entry === current[i]) ? current : next;
    });
  }, []);
  const removeFromCompare = useCallback((id: number) => setCompareIds((current) => current.filter((entry) => entry !== id)), []);
  const clearCompare = useCallback(() => {
    setCompareIds([]);
    setModalOpen(false);
  }, []);
  const compareCount = compareIds.length;
  const openCompareModal = useCallback(() => {
    if (compareCount > 0) setModalOpen(true);
  }, [compareCount]);
  const closeCompareModal = useCallback(() => setModalOpen(false), []);

  const value = useMemo<CompareState>(
    () => ({
      compareIds,
      compareProducts,
      compareCount,
      isFull: compareCount >= COMPARE_LIMIT,
      isInCompare: (id) => compareIds.includes(id),
      toggleCompare,
      removeFromCompare,
      clearCompare,
      isModalOpen,
      openCompareModal,
      closeCompareModal,
    }),
    [compareIds, compareProducts, compareCount, toggleCompare, removeFromCompare, clearCompare, isModalOpen, openCompareModal, closeCompareModal],
  );
  return <CompareContext.Provider value={value}>{children}</CompareContext.Provider>;
}

export function useCompare(): CompareState {
  const state = useContext(CompareContext);
  if (!state) throw new Error("useCompare deve ser usado dentro de CompareProvider");
  return state;
}
