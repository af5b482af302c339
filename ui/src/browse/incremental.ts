// Long lists render 48 products at a time: a marker under the last one asks for more
// whenever it comes within 400 pixels of the visible area.
import { startTransition, useEffect, useRef, useState } from "react";

export const RENDER_STEP = 48;
export const LOOK_AHEAD_PX = 400;

export interface IncrementalCount {
  count: number;
  /** Put on the marker row; null while everything is rendered. */
  markerRef: (element: HTMLElement | null) => void;
}

/**
 * The rendered count of a list of `total` products. It starts again at one step whenever
 * `resetKey` changes, and never stays below `atLeast` (a selected product must be there).
 */
export function useIncrementalCount(total: number, resetKey: unknown, atLeast = 0, root: () => Element | null = () => null): IncrementalCount {
  const [state, setState] = useState({ key: resetKey, count: RENDER_STEP });
  let current = state;
  if (state.key !== resetKey) {
    current = { key: resetKey, count: RENDER_STEP };
    setState(current);
  }
  const count = Math.min(total, Math.max(current.count, atLeast));
  const [marker, setMarker] = useState<HTMLElement | null>(null);
  const rootRef = useRef(root);
  rootRef.current = root;

  // Observed afresh after every step: a marker still in range after growing asks again.
  useEffect(() => {
    if (!marker || count >= total || typeof IntersectionObserver === "undefined") return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        // Rendered in slices React yields between, so the next step never holds the page.
        startTransition(() =>
          setState((previous) => ({ key: previous.key, count: Math.min(total, Math.max(previous.count, count) + RENDER_STEP) })),
        );
      },
      { root: rootRef.current(), rootMargin: `${LOOK_AHEAD_PX}px 0px` },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [marker, count, total]);

  return { count, markerRef: setMarker };
}
