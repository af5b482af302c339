// The search indexes of the shown catalogue, prepared in slices after it first paints.
import { useEffect, useState } from "react";
import type { ProductRecord } from "../../records/product";
import { prepareSearchIndexesInSlices, searchIndexesReady } from "../../search/engine";

// Shorter lists are indexed at once on first use, well within one frame's work.
export const SLICED_PREPARATION_MINIMUM = 200;

/**
 * Whether the engine can answer any search over the products without a long task. Until
 * then the screens show what needs no index and wait for the rest. An inactive list (one
 * still being read) is never ready and prepares nothing.
 */
export function useSearchIndexesReady(products: readonly ProductRecord[], active = true): boolean {
  const [preparedList, setPreparedList] = useState<readonly ProductRecord[] | null>(null);
  const ready =
    active && (preparedList === products || products.length < SLICED_PREPARATION_MINIMUM || searchIndexesReady(products));
  useEffect(() => {
    if (ready || !active) return;
    let live = true;
    const prepared = () => {
      if (live) setPreparedList(products);
    };
    // A failed preparation leaves the engine to build on first use, as short lists do.
    prepareSearchIndexesInSlices(products).then(prepared, (error: unknown) => {
      console.warn("Não foi possível preparar os índices de busca:", error);
      prepared();
    });
    return () => {
      live = false;
    };
  }, [products, ready, active]);
  return ready;
}
