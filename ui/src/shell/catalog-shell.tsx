// The catalogue chrome the home screen and the product page share: the side bar (wide)
// or the filter drawer (narrow), the top bar, the sync progress bar, the screen's content
// and the footer, or the compare bar while products are being compared.
import { useCallback, useState, type ReactNode } from "react";
import { useAppData } from "../data/app-data-provider";
import { CompanyLogo } from "../data/brand-presentation";
import { useCompare } from "../data/compare-provider";
import { CompareBar } from "./compare-bar";
import { FilterDrawer } from "./filter-drawer";
import { Footer } from "./footer";
import { SyncProgressBar } from "./sync-progress-bar";
import { useWindowWidth, WIDE_LAYOUT_MIN } from "./use-window-width";

export interface ShellChrome {
  wide: boolean;
  width: number;
  logo: ReactNode;
  openFilters: () => void;
}

export interface CatalogShellProps {
  /** The filter panel, once the screen's filter state exists. */
  panel: ReactNode;
  topBar: (chrome: ShellChrome) => ReactNode;
  children: (chrome: ShellChrome) => ReactNode;
  backToTopAt: "left" | "right";
  /** The identified vehicle (plate lookup), when there is one. */
  vehicleBar?: ReactNode;
  /** Replaces the footer while the comparison holds products; the shared compare bar unless given. */
  compareBar?: ReactNode;
}

export function CatalogShell({ panel, topBar, children, backToTopAt, vehicleBar, compareBar }: CatalogShellProps) {
  const { company } = useAppData();
  const { compareCount } = useCompare();
  const width = useWindowWidth();
  const wide = width >= WIDE_LAYOUT_MIN;
  const [drawerOpen, setDrawerOpen] = useState(false);
  const openFilters = useCallback(() => setDrawerOpen(true), []);
  const closeFilters = useCallback(() => setDrawerOpen(false), []);
  const logo = <CompanyLogo company={company} className="h-full w-full" />;
  const chrome: ShellChrome = { wide, width, logo, openFilters };

  return (
    <div className="flex h-full min-h-0 bg-page text-content" data-catalog-shell={wide ? "wide" : "narrow"}>
      {wide ? (
        <aside className="flex w-[245px] shrink-0 flex-col border-r border-border-subtle bg-surface" data-side-bar="">
          <div className="flex h-[71px] shrink-0 items-center justify-center border-b border-border-subtle px-4">
            <div className="h-12 w-full max-w-[200px]">{logo}</div>
          </div>
          <div className="min-h-0 flex-1">{panel}</div>
        </aside>
      ) : (
        <FilterDrawer open={drawerOpen} onClose={closeFilters} logo={<CompanyLogo company={company} className="h-full w-full" showLink={false} />}>
          {panel}
        </FilterDrawer>
      )}
      <div className="flex min-h-0 min-w-0 flex-1 flex-col">
        {topBar(chrome)}
        {vehicleBar}
        <SyncProgressBar />
        <div className="flex min-h-0 flex-1 flex-col">{children(chrome)}</div>
        {compareCount > 0 ? compareBar ?? <CompareBar /> : <Footer backToTopAt={backToTopAt} />}
      </div>
    </div>
  );
}
