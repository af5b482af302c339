// The recent searches of the installation's company, for the top bar's pop-up.
import { useCallback, useState } from "react";
import { addRecentSearch, clearRecentSearches, readRecentSearches } from "./recent-searches";

export interface RecentSearches {
  entries: string[];
  add: (text: string) => void;
  clear: () => void;
}

export function useRecentSearches(slug: string): RecentSearches {
  const [state, setState] = useState(() => ({ slug, entries: readRecentSearches(slug) }));
  // Another company's list is read afresh rather than shown under the new slug.
  const entries = state.slug === slug ? state.entries : readRecentSearches(slug);
  if (state.slug !== slug) setState({ slug, entries });

  const add = useCallback((text: string) => setState({ slug, entries: addRecentSearch(slug, text) }), [slug]);
  const clear = useCallback(() => {
    clearRecentSearches(slug);
    setState({ slug, entries: [] });
  }, [slug]);
  return { entries, add, clear };
}
