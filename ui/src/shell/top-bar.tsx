// The catalogue's top bar, in its narrow (two rows) and wide (one row) forms. The plate
// and user buttons belong to their own features and arrive through slots.
import { ArrowLeft, RefreshCw, SlidersHorizontal, Star } from "lucide-react";
import type { ReactNode } from "react";
import { ThemeToggle } from "../components/theme-toggle";
import { useFavorites } from "../data/favorites-provider";
import { useNetwork } from "../data/network-provider";
import { useOfflineSync } from "../data/offline-sync-provider";
import { useI18n } from "../i18n/i18n-provider";
import { LanguageSelector } from "../i18n/language-selector";
import { SearchField } from "./search-field";

export interface TopBarProps {
  wide: boolean;
  logo: ReactNode;
  onOpenFilters: () => void;
  /** The product page's back button; absent on the home screen. */
  onBack?: () => void;
  searchText: string;
  onSearchTextChange: (text: string) => void;
  onSearchSubmit: (text: string) => void;
  showFavorites: boolean;
  onToggleFavorites: () => void;
  /** Plate buttons: the wide one beside the field, the compact one inside it. */
  plateButton?: ReactNode;
  compactPlateButton?: ReactNode;
  userButton?: ReactNode;
}

const iconButton = "relative rounded-md p-2 text-content-secondary transition-colors hover:bg-surface-hover hover:text-content disabled:opacity-60";

export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

function FavoritesToggle({ on, onToggle }: { on: boolean; onToggle: () => void }) {
  const { t } = useI18n();
  const { favoritesCount } = useFavorites();
  return (
    <button
      type="button"
      aria-label={t("topBar.favorites")}
      title={t(on ? "topBar.viewAllProducts" : "topBar.viewFavorites")}
      aria-pressed={on}
      onClick={onToggle}
      className={iconButton}
      data-favorites-toggle=""
    >
      <Star size={18} className={on ? "fill-amber-400 text-amber-400" : ""} />
      {favoritesCount > 0 ? (
        <span
          className="absolute -right-0.5 -top-0.5 min-w-[1.1rem] rounded-full bg-cta px-1 text-center text-[0.6rem] font-bold leading-[1.1rem] text-white"
          data-favorites-badge=""
        >
          {badgeText(favoritesCount)}
        </span>
      ) : null}
    </button>
  );
}

function ReloadButton() {
  const { t } = useI18n();
  const { isOnline } = useNetwork();
  const { syncing, clearOfflineData } = useOfflineSync();
  if (!isOnline) return null;
  const label = t(syncing ? "topBar.reloadingCatalog" : "topBar.reloadCatalog");
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={syncing}
      onClick={() => void clearOfflineData()}
      className={iconButton}
      data-reload-catalog=""
    >
      <RefreshCw size={18} className={syncing ? "animate-spin" : ""} />
    </button>
  );
}

export function TopBar(props: TopBarProps) {
  const { t } = useI18n();
  const { wide, logo, onOpenFilters, onBack } = props;
  const search = (inlineAction?: ReactNode, className?: string) => (
    <SearchField
      value={props.searchText}
      onChange={props.onSearchTextChange}
      onSubmit={props.onSearchSubmit}
      inlineAction={inlineAction}
      className={className}
    />
  );
  const trailing = (
    <>
      <FavoritesToggle on={props.showFavorites} onToggle={props.onToggleFavorites} />
      <ThemeToggle />
      <ReloadButton />
      {props.userButton}
    </>
  );

  if (wide) {
    return (
      <header className="flex h-[2.75rem] shrink-0 items-center gap-3 border-b border-border-subtle bg-surface px-4" data-top-bar="wide">
        {onBack ? (
          <button type="button" onClick={onBack} className="flex items-center gap-1 rounded-md px-2 py-1 text-sm text-content-secondary hover:bg-surface-hover hover:text-content">
            <ArrowLeft size={16} />
            {t("common.back")}
          </button>
        ) : null}
        {search(undefined, "w-full max-w-[500px]")}
        {props.plateButton}
        <div className="ml-auto flex items-center gap-1">
          <LanguageSelector />
          {trailing}
        </div>
      </header>
    );
  }

  return (
    <header className="shrink-0 space-y-2 border-b border-border-subtle bg-surface px-3 py-2" data-top-bar="narrow">
      <div className="flex items-center gap-1">
        {onBack ? (
          <button type="button" aria-label={t("common.back")} title={t("common.back")} onClick={onBack} className={iconButton}>
            <ArrowLeft size={18} />
          </button>
        ) : null}
        <button type="button" aria-label={t("common.openFilters")} title={t("common.openFilters")} onClick={onOpenFilters} className={iconButton} data-open-filters="">
          <SlidersHorizontal size={18} />
        </button>
        <div className="h-9 w-32 shrink-0">{logo}</div>
        <div className="ml-auto flex items-center gap-1">{trailing}</div>
      </div>
      {search(props.compactPlateButton, "w-full")}
    </header>
  );
}
