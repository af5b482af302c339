// Favourites of the shown company: read again whenever another company is loaded, and
// written whole on every toggle.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { readText } from "../records/read";
import { useAppData } from "./app-data-provider";
import { readFavoriteIds, writeFavoriteIds } from "./favorites";

export interface FavoritesState {
  favoriteIds: ReadonlySet<number>;
  favoritesCount: number;
  isFavorite: (id: number) => boolean;
  toggleFavorite: (id: number) => void;
}

const FavoritesContext = createContext<FavoritesState | null>(null);

export function FavoritesProvider({ children }: { children: ReactNode }) {
  const { company } = useAppData();
  const slug = readText(company?.slug);
  const [state, setState] = useState(() => ({ slug, ids: readFavoriteIds(slug) }));
  // Another company's favourites are read afresh, never shown under the new slug.
  const current = state.slug === slug ? state : { slug, ids: readFavoriteIds(slug) };
  if (current !== state) setState(current);
  const ids = current.ids;

  const toggleFavorite = useCallback(
    (id: number) => {
      if (slug === "") return;
      setState((previous) => {
        const base = previous.slug === slug ? previous.ids : readFavoriteIds(slug);
        const next = new Set(base);
        if (next.has(id)) next.delete(id);
        else next.add(id);
        writeFavoriteIds(slug, next);
        return { slug, ids: next };
      });
    },
    [slug],
  );

  const value = useMemo<FavoritesState>(
    () => ({ favoriteIds: ids, favoritesCount: ids.size, isFavorite: (id) => ids.has(id), toggleFavorite }),
    [ids, toggleFavorite],
  );
  return <FavoritesContext.Provider value={value}>{children}</FavoritesContext.Provider>;
}

export function useFavorites(): FavoritesState {
  const state = useContext(FavoritesContext);
  if (!state) throw new Error("useFavorites deve ser usado dentro de FavoritesProvider");
  return state;
}
