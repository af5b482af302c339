// The route "/produto/:productId": one product of the local catalogue in the catalogue
// shell. The search, the filters, the favourites toggle and the plate dialog all lead
// back to the home screen, carrying what was asked for.
import { Loader2 } from "lucide-react";
import { useCallback, useState } from "react";
import { Link, useNavigate, useParams } from "react-router-dom";
import { BANNER_MIN_WIDTH } from "../browse/home-screen";
import { useAppData } from "../data/app-data-provider";
import { useNetwork } from "../data/network-provider";
import { useI18n } from "../i18n/i18n-provider";
import type { CatalogFilters } from "../search/catalog-filters";
import { CatalogShell } from "../shell/catalog-shell";
import { FilterPanel } from "../shell/filters/filter-panel";
import { useFilterState, type FilterState } from "../shell/filters/use-filter-state";
import { IdentifiedVehicleBar, PlateDialog } from "../shell/plate/plate-dialog";
import { PlateButton } from "../shell/plate/plate-button";
import { usePlateAvailable, usePlateLookup } from "../shell/plate/use-plate-lookup";
import { TopBar } from "../shell/top-bar";
import { CatalogLoadError } from "../shell/catalog-load-error";
import { UserButton } from "../account/user-button";
import type { VehicleFilters } from "../data/plate-lookup";
import { findProduct } from "./detail-rules";
import { FAVORITES_ENTRY, filterEditEntry, searchSubmitEntry, vehicleEntry, type HomeEntry } from "./page-navigation";
import { ProductDetail } from "./product-detail";

export function ProductPage() {
  const { company, loading, error, refresh } = useAppData();
  const { t } = useI18n();
  if (!company && loading) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 bg-page" role="status" data-product-loading="">
        <Loader2 size={32} className="animate-spin text-cta" />
        <p className="text-content-secondary">{t("detail.loadingProduct")}</p>
      </div>
    );
  }
  if (!company && error) {
    return <CatalogLoadError error={error} onRetry={() => void refresh()} />;
  }
  return <ProductScreen />;
}

function ProductScreen() {
  const { productId = "" } = useParams();
  const navigate = useNavigate();
  const { products, categories, loading } = useAppData();
  const { isOnline } = useNetwork();
  const { t } = useI18n();
  const [topText, setTopText] = useState("");
  const [plateOpen, setPlateOpen] = useState(false);
  const plateAvailable = usePlateAvailable();
  const filterState = useFilterState({ products, categories, globalSearch: "" });
  const { filters } = filterState;

  const goHome = useCallback((entry: HomeEntry | null) => navigate("/", entry ? { state: entry } : undefined), [navigate]);

  const onApplyVehicle = useCallback(
    (vehicle: VehicleFilters) => {
      setPlateOpen(false);
      goHome(vehicleEntry(filters, vehicle));
    },
    [filters, goHome],
  );
  const plate = usePlateLookup({ products, isOnline, onApply: onApplyVehicle });

  // The panel edits here only to carry the result to the home screen.
  const panelState: FilterState = {
    ...filterState,
    setFilters: (next) => {
      const edited = typeof next === "function" ? next(filters) : next;
      goHome(filterEditEntry(edited as CatalogFilters, topText));
    },
  };
  const onReset = () => {
    plate.clear();
    goHome(null);
  };

  const product = findProduct(products, productId);
  let content;
  if (product) {
    content = <ProductDetail product={product} />;
  } else if (loading) {
    content = (
      <div className="flex justify-center py-16">
        <Loader2 size={32} className="animate-spin text-cta" role="status" aria-label={t("detail.loadingProduct")} />
      </div>
    );
  } else {
    content = (
      <div className="flex flex-col items-center gap-2 py-16 text-center" data-product-not-found="">
        <h1 className="text-lg font-bold text-content">{t("detail.notFound")}</h1>
        <p className="text-sm text-content-secondary">{t("detail.notFoundDescription")}</p>
        <Link to="/" className="mt-2 text-sm font-semibold text-cta hover:underline">
          {t("detail.backToProducts")}
        </Link>
      </div>
    );
  }

  return (
    <>
      <CatalogShell
        panel={<FilterPanel state={panelState} products={products} onReset={onReset} />}
        backToTopAt="right"
        vehicleBar={<IdentifiedVehicleBar vehicle={plate.identified} available={plateAvailable} />}
        topBar={({ wide, logo, openFilters }) => (
          <TopBar
            wide={wide}
            logo={logo}
            onOpenFilters={openFilters}
            onBack={() => goHome(null)}
            searchText={topText}
            onSearchTextChange={setTopText}
            onSearchSubmit={(text) => goHome(searchSubmitEntry(text, filters.searchMode))}
            showFavorites={false}
            onToggleFavorites={() => goHome(FAVORITES_ENTRY)}
            plateButton={plateAvailable && wide ? <PlateButton compact={false} onOpen={() => setPlateOpen(true)} /> : undefined}
            compactPlateButton={plateAvailable && !wide ? <PlateButton compact onOpen={() => setPlateOpen(true)} /> : undefined}
            userButton={<UserButton />}
          />
        )}
      >
        {({ width }) => (
          <div className="flex min-h-0 flex-1 gap-4 overflow-y-auto p-4" data-content-area="">
            <div className="min-w-0 flex-1">{content}</div>
            {width >= BANNER_MIN_WIDTH ? (
              <aside aria-label={t("banner.sideLabel")} className="sticky top-4 shrink-0 self-start" data-banner="">
                <img src="/assets/img/banner.jpg" alt="" width={124} height={450} className="block h-[450px] w-[124px] rounded-lg object-cover" />
              </aside>
            ) : null}
          </div>
        )}
      </CatalogShell>
      <PlateDialog open={plateOpen && plateAvailable} onClose={() => setPlateOpen(false)} lookup={plate} />
    </>
  );
}
