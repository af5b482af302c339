// The route "/": the catalogue shell around the tool bar and the products in one of three
// views, the welcome overlay at entry, and the loading and error states before any
// company record is there.
import { Loader2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocation } from "react-router-dom";
import { useAppData } from "../data/app-data-provider";
import { useFavorites } from "../data/favorites-provider";
import { ProductDetail } from "../product/product-detail";
import { useI18n } from "../i18n/i18n-provider";
import { answersUnprepared, buildCategoryIndex, filterAndSort, highlightModel } from "../search/engine";
import type { ProductRecord } from "../records/product";
import { hasFacet, isSet, readFilters, type CatalogFilters, type SortField } from "../search/catalog-filters";
import { CatalogShell, type ShellChrome } from "../shell/catalog-shell";
import { FilterPanel } from "../shell/filters/filter-panel";
import { readSortField, writeSortField } from "../shell/filters/sort-preference";
import { useFilterState, type FilterState } from "../shell/filters/use-filter-state";
import { SyncProgressBar } from "../shell/sync-progress-bar";
import { TopBar } from "../shell/top-bar";
import { CatalogLoadError } from "../shell/catalog-load-error";
import { UserButton } from "../account/user-button";
import { useNetwork } from "../data/network-provider";
import type { VehicleFilters } from "../data/plate-lookup";
import { PlateButton } from "../shell/plate/plate-button";
import { IdentifiedVehicleBar, PlateDialog } from "../shell/plate/plate-dialog";
import { usePlateAvailable, usePlateLookup, type PlateLookup } from "../shell/plate/use-plate-lookup";
import { useWindowWidth, WIDE_LAYOUT_MIN } from "../shell/use-window-width";
import { displayedList, favoriteProducts, resultCount } from "./displayed-list";
import {
  entryState,
  readNavigationState,
  readSessionSnapshot,
  readViewMode,
  writeSessionSnapshot,
  writeViewMode,
  type EntryState,
  type ViewMode,
} from "./navigation-state";
import { ProductListing } from "./product-listing";
import { keptSelection } from "./summary-rules";
import { SummaryView } from "./summary-view";
import { ToolBar } from "./tool-bar";
import { useDebounced } from "./use-debounced";
import { WelcomeOverlay } from "./welcome-overlay";
import { WelcomePlateCard } from "./welcome-plate-card";
import { PdfExportControl } from "../export/export-button";

export const SEARCH_DEBOUNCE_MS = 300;
export const BANNER_MIN_WIDTH = 1400;

const restoredSnapshot = () => readSessionSnapshot(undefined, readViewMode());

export function HomeScreen() {
  const { company, loading, error, refresh } = useAppData();
  const width = useWindowWidth();
  const { t } = useI18n();
  if (company) return <HomeCatalog />;
  if (error && !loading) {
    return <CatalogLoadError error={error} onRetry={() => void refresh()} />;
  }
  if (loading) {
    return (
      <div aria-busy="true" aria-label={t("common.loading")} className="h-full bg-page" data-home-loading="">
        <span className={width >= WIDE_LAYOUT_MIN ? "sr-only" : "block p-4 text-center text-sm text-content-tertiary"}>{t("common.loading")}</span>
      </div>
    );
  }
  // A reload runs from here: its first stages come before any company record.
  return (
    <div className="flex h-full flex-col bg-page">
      <SyncProgressBar />
      <div className="flex flex-1 flex-col items-center justify-center gap-2 text-center">
        <Loader2 size={32} className="animate-spin text-cta" />
        <p className="font-semibold text-content">{t("common.loadingCatalog")}</p>
        <p className="text-sm text-content-secondary">{t("common.bootstrapFirstTimeHint")}</p>
      </div>
    </div>
  );
}

/** A request to replace the filters, from a navigation while the screen is shown. */
interface FilterReplacement {
  sequence: number;
  filters: unknown;
}

/**
 * The first screen stands for the catalogue only where the catalogue itself would show the
 * same: its first products in the stored order, nothing narrowing or reordering them.
 */
function showsFirstScreen(screen: { globalSearch: string; showFavorites: boolean; filters: unknown; replaced: boolean }): boolean {
  if (screen.globalSearch !== "" || screen.showFavorites || screen.replaced) return false;
  const filters = readFilters(screen.filters, readSortField());
  return !hasFacet(filters) && !isSet(filters.search) && filters.sortField === "access";
}

function HomeCatalog() {
  const location = useLocation();
  const { products, loading, firstScreen, totalProducts } = useAppData();
  const [entry] = useState<EntryState>(() => entryState(location.state, readViewMode(), restoredSnapshot));
  const [topText, setTopText] = useState(entry.search);
  const [globalSearch, setGlobalSearch] = useState(entry.search.trim());
  const [showFavorites, setShowFavorites] = useState(entry.showFavorites);
  const [viewMode, setViewModeState] = useState<ViewMode>(entry.viewMode);
  const [selectedId, setSelectedId] = useState<number | null>(entry.selectedProductId);
  const [welcomeOpen, setWelcomeOpen] = useState(entry.welcomeOpen);
  const [replacement, setReplacement] = useState<FilterReplacement | null>(null);
  // The filters as last seen, for a filter state created again after the list emptied.
  const lastFilters = useRef<unknown>(entry.filters);

  // The plate lookup lasts while the screen is shown; a vehicle sets the application
  // filters and keeps the others.
  const { isOnline } = useNetwork();
  const plateAvailable = usePlateAvailable();
  const [plateOpen, setPlateOpen] = useState(false);
  const onApplyVehicle = useCallback((vehicle: VehicleFilters) => {
    const current = lastFilters.current && typeof lastFilters.current === "object" ? lastFilters.current : {};
    setReplacement((previous) => ({ sequence: (previous?.sequence ?? 0) + 1, filters: { ...current, ...vehicle } }));
  }, []);
  const plate = usePlateLookup({ products, isOnline, onApply: onApplyVehicle });
  const clearPlate = plate.clear;

  // A view mode the navigation carries becomes the stored preference too.
  const [entryViewMode] = useState(() => readNavigationState(location.state).viewMode);
  useEffect(() => {
    if (entryViewMode) writeViewMode(entryViewMode);
  }, [entryViewMode]);

  const applySearch = useCallback((text: string) => {
    setTopText(text);
    setGlobalSearch(text.trim());
  }, []);

  const changeViewMode = useCallback((mode: ViewMode) => {
    writeViewMode(mode);
    setViewModeState(mode);
    if (mode !== "resumida") setSelectedId(null);
  }, []);

  // A further navigation to "/" while the screen is shown applies what it carries.
  const entryKey = useRef(location.key);
  useEffect(() => {
    if (location.key === entryKey.current) return;
    entryKey.current = location.key;
    const next = readNavigationState(location.state);
    if (next.clearPlate) clearPlate();
    if (next.restore) {
      const restored = restoredSnapshot();
      if (!restored) return;
      applySearch(restored.search);
      setReplacement((current) => ({ sequence: (current?.sequence ?? 0) + 1, filters: restored.filters }));
      setShowFavorites(restored.showFavorites);
      changeViewMode(restored.viewMode);
      setSelectedId(restored.selectedProductId);
      return;
    }
    if (next.filters) {
      const filters = next.filters;
      setReplacement((current) => ({ sequence: (current?.sequence ?? 0) + 1, filters }));
    }
    if (next.search !== undefined) applySearch(next.search);
    if (next.showFavorites !== undefined) setShowFavorites(next.showFavorites);
    if (next.viewMode) changeViewMode(next.viewMode);
    if (next.selectedProductId !== undefined) setSelectedId(next.selectedProductId);
  }, [location.key, location.state, applySearch, changeViewMode, clearPlate]);

  const screen: ScreenState = {
    topText,
    setTopText,
    globalSearch,
    applySearch,
    showFavorites,
    setShowFavorites,
    viewMode,
    changeViewMode,
    selectedId,
    setSelectedId,
    plate,
    plateAvailable,
    openPlate: () => setPlateOpen(true),
  };

  const welcome = welcomeOpen ? (
    <WelcomeOverlay
      onSearch={(text) => {
        applySearch(text);
        setWelcomeOpen(false);
      }}
      onViewAll={() => setWelcomeOpen(false)}
      plateCard={plateAvailable ? <WelcomePlateCard lookup={plate} onApplied={() => setWelcomeOpen(false)} /> : undefined}
    />
  ) : null;
  const plateDialog = <PlateDialog open={plateOpen && plateAvailable} onClose={() => setPlateOpen(false)} lookup={plate} />;

  // Selections restored or navigated to must meet the loaded catalogue, never an empty one:
  // while it is read, the filter state holds them without looking at any list.
  const waiting = products.length === 0 && loading;
  const firstProducts =
    waiting &&
    firstScreen.length > 0 &&
    (viewMode === "grid" || viewMode === "list") &&
    showsFirstScreen({ globalSearch, showFavorites, filters: lastFilters.current, replaced: replacement !== null })
      ? firstScreen
      : null;
  return (
    <>
      <HomeWithFilters
        screen={screen}
        initialFilters={lastFilters}
        replacement={replacement}
        waiting={waiting ? { firstScreen: firstProducts, count: totalProducts || (firstProducts?.length ?? 0) } : null}
      />
      {welcome}
      {plateDialog}
    </>
  );
}

function SideBanner() {
  const { t } = useI18n();
  return (
    <aside aria-label={t("banner.sideLabel")} className="sticky top-[15px] shrink-0 self-start" data-banner="">
      <img src="/assets/img/banner.jpg" alt="" width={124} height={450} className="block h-[450px] w-[124px] rounded-lg object-cover" />
    </aside>
  );
}

function CatalogSpinner() {
  const { t } = useI18n();
  return <Loader2 size={32} className="animate-spin text-cta" aria-label={t("common.loading")} role="status" />;
}

interface ScreenState {
  topText: string;
  setTopText: (text: string) => void;
  globalSearch: string;
  applySearch: (text: string) => void;
  showFavorites: boolean;
  setShowFavorites: (next: boolean | ((current: boolean) => boolean)) => void;
  viewMode: ViewMode;
  changeViewMode: (mode: ViewMode) => void;
  selectedId: number | null;
  setSelectedId: (id: number | null) => void;
  plate: PlateLookup;
  plateAvailable: boolean;
  openPlate: () => void;
}

function HomeLayout({ screen, filterState, children }: { screen: ScreenState; filterState: FilterState | null; children: (chrome: ShellChrome) => ReactNode }) {
  const { products } = useAppData();
  const onReset = () => {
    screen.plate.clear();
    filterState?.reset();
    screen.applySearch("");
    screen.setShowFavorites(false);
  };
  return (
    <CatalogShell
      panel={filterState ? <FilterPanel state={filterState} products={products} onReset={onReset} /> : null}
      backToTopAt={screen.viewMode === "resumida" ? "left" : "right"}
      topBar={({ wide, logo, openFilters }) => (
        <TopBar
          wide={wide}
          logo={logo}
          onOpenFilters={openFilters}
          searchText={screen.topText}
          onSearchTextChange={screen.setTopText}
          onSearchSubmit={screen.applySearch}
          showFavorites={screen.showFavorites}
          onToggleFavorites={() => screen.setShowFavorites((current) => !current)}
          userButton={<UserButton />}
          plateButton={screen.plateAvailable && wide ? <PlateButton compact={false} onOpen={screen.openPlate} /> : undefined}
          compactPlateButton={screen.plateAvailable && !wide ? <PlateButton compact onOpen={screen.openPlate} /> : undefined}
        />
      )}
      vehicleBar={<IdentifiedVehicleBar vehicle={screen.plate.identified} available={screen.plateAvailable} />}
    >
      {children}
    </CatalogShell>
  );
}

/** While the catalogue is read: its stored first products where they may show, else none. */
interface Waiting {
  firstScreen: readonly ProductRecord[] | null;
  /** The catalogue's total, for the tool bar. */
  count: number;
}

/**
 * The catalogue with its filters. While the catalogue is read (`waiting` set) the filter
 * state is inactive: it keeps what was restored or navigated to until the catalogue is
 * there to meet it. The screen then shows a spinner, or the first screen in the very
 * elements the catalogue then fills, inert (opening, marking or exporting a product needs
 * the whole catalogue), so the catalogue replaces it without the screen being built again.
 */
function HomeWithFilters({ screen, initialFilters, replacement, waiting: waitingFor }: {
  screen: ScreenState;
  initialFilters: { current: unknown };
  replacement: FilterReplacement | null;
  waiting: Waiting | null;
}) {
  const { t } = useI18n();
  const { company, products, categories, totalProducts } = useAppData();
  const { favoriteIds } = useFavorites();
  const { globalSearch, showFavorites, viewMode, selectedId, setSelectedId } = screen;
  const waiting = waitingFor !== null;
  const firstScreen = waitingFor?.firstScreen ?? null;
  const filterState = useFilterState({ initialFilters: initialFilters.current, products, categories, globalSearch, active: !waiting });
  const { filters, setFilters } = filterState;
  initialFilters.current = filters;

  const applied = useRef(replacement?.sequence ?? 0);
  useEffect(() => {
    if (!replacement || replacement.sequence === applied.current) return;
    applied.current = replacement.sequence;
    setFilters((current) => readFilters(replacement.filters, current.sortField));
  }, [replacement, setFilters]);

  const debouncedSearch = useDebounced(filters.search, SEARCH_DEBOUNCE_MS);
  const categoryIndex = useMemo(() => buildCategoryIndex(categories), [categories]);
  const criteria = useMemo(() => ({ ...filters, search: debouncedSearch, globalSearch }), [filters, debouncedSearch, globalSearch]);
  // While the indexes are prepared, criteria that need them wait: the last list stays
  // (the first one shows a spinner) and the tool bar shows the search as pending.
  const answersNow = !waiting && (filterState.indexesReady || answersUnprepared(products, criteria, categoryIndex));
  const answer = useMemo(
    () => (answersNow ? filterAndSort(products, criteria, categoryIndex) : null),
    [answersNow, products, criteria, categoryIndex],
  );
  const lastAnswer = useRef<{ products: readonly ProductRecord[]; list: readonly ProductRecord[] } | null>(null);
  if (answer) lastAnswer.current = { products, list: answer };
  const filtered = answer ?? (lastAnswer.current?.products === products ? lastAnswer.current.list : null);
  const displayed = useMemo(
    () =>
      !waiting && (filtered || showFavorites)
        ? displayedList({ products, filtered: filtered ?? [], showFavorites, favoriteIds, globalSearch, sortField: filters.sortField, categoryIndex })
        : null,
    [waiting, products, filtered, showFavorites, favoriteIds, globalSearch, filters.sortField, categoryIndex],
  );
  const count = waitingFor ? waitingFor.count : resultCount({
    showFavorites,
    displayedCount: displayed?.length ?? 0,
    filteredCount: filtered?.length ?? 0,
    globalSearch,
    panelText: filters.search,
    debouncedPanelText: debouncedSearch,
    filters,
    totalProducts,
    productCount: products.length,
  });
  const highlight = useMemo(
    () => highlightModel(globalSearch, debouncedSearch, filters, filterState.manufacturerOptions),
    [globalSearch, debouncedSearch, filters, filterState.manufacturerOptions],
  );
  const noFavorites = !waiting && showFavorites && favoriteProducts(products, favoriteIds).length === 0;

  // The summary always shows a product while it lists any.
  useEffect(() => {
    if (viewMode !== "resumida" || !displayed) return;
    const kept = keptSelection(displayed.map((product) => product.id as number), selectedId);
    if (kept !== selectedId) setSelectedId(kept);
  }, [viewMode, displayed, selectedId, setSelectedId]);

  useEffect(() => {
    if (waiting) return;
    writeSessionSnapshot({ filters, search: globalSearch, viewMode, showFavorites, selectedProductId: selectedId });
  }, [waiting, filters, globalSearch, viewMode, showFavorites, selectedId]);

  const changeSort = (field: SortField) => {
    writeSortField(field);
    setFilters((current: CatalogFilters) => ({ ...current, sortField: field }));
  };

  return (
    <HomeLayout screen={screen} filterState={waiting ? null : filterState}>
      {({ wide, width }) => {
        if (waiting && !firstScreen) {
          return (
            <div className="flex flex-1 items-center justify-center" data-content-area="">
              <CatalogSpinner />
            </div>
          );
        }
        const summary = viewMode === "resumida";
        const banner = summary ? width > BANNER_MIN_WIDTH : width >= BANNER_MIN_WIDTH;
        let content: ReactNode;
        if (noFavorites) {
          content = (
            <div className="flex flex-col items-center justify-center gap-1 py-16 text-center" data-no-favorites="">
              <p className="font-semibold text-content">{t("product.noFavorites")}</p>
              <p className="text-sm text-content-secondary">{t("product.favoritesHint")}</p>
            </div>
          );
        } else if (firstScreen) {
          const mode = viewMode === "list" ? "list" : "grid";
          content = <ProductListing products={firstScreen} mode={mode} highlight={null} favoritesMode={false} />;
        } else if (!displayed) {
          content = (
            <div className="flex justify-center py-16">
              <CatalogSpinner />
            </div>
          );
        } else if (summary) {
          content = (
            <SummaryView
              products={displayed}
              highlight={highlight}
              selectedId={selectedId}
              onSelect={setSelectedId}
              wide={wide}
              favoritesMode={showFavorites}
              detail={(product) => <ProductDetail product={product} />}
            />
          );
        } else {
          content = <ProductListing products={displayed} mode={viewMode} highlight={highlight} favoritesMode={showFavorites} />;
        }
        return (
          <div className="contents" inert={waiting} aria-busy={waiting || undefined} data-first-screen={waiting ? "" : undefined}>
            <div className="shrink-0 px-[15px] pt-2">
              <ToolBar
                count={count}
                // No spinner turns on the first screen: each turn is a frame drawn in software
                // while the page reads the catalogue between frames.
                pending={!waiting && (filters.search !== debouncedSearch || !answer)}
                viewMode={viewMode}
                onViewMode={screen.changeViewMode}
                sortField={filters.sortField}
                onSortField={changeSort}
                exportButton={waiting ? undefined : <PdfExportControl products={displayed ?? []} company={company} />}
              />
            </div>
            <div
              className={`flex min-h-0 flex-1 gap-[15px] p-[15px] ${summary && !noFavorites ? "overflow-hidden" : "overflow-y-auto"}`}
              data-content-area=""
            >
              <div className="min-h-0 min-w-0 flex-1">{content}</div>
              {banner ? <SideBanner /> : null}
            </div>
          </div>
        );
      }}
    </HomeLayout>
  );
}
