// The grid and list views of the displayed products, rendered incrementally.
import { useCallback } from "react";
import { useAppData } from "../data/app-data-provider";
import { useCompare } from "../data/compare-provider";
import { useFavorites } from "../data/favorites-provider";
import { useI18n } from "../i18n/i18n-provider";
import type { ProductRecord } from "../records/product";
import { CONTENT_AREA_SELECTOR } from "../shell/footer";
import { useIncrementalCount } from "./incremental";
import { GridCard, ListCard } from "./product-cards";

export function LoadingMoreMarker({ visible, total, markerRef }: { visible: number; total: number; markerRef: (element: HTMLElement | null) => void }) {
  const { t, formatNumber } = useI18n();
  if (visible >= total) return null;
  return (
    <div ref={markerRef} className="py-4 text-center text-xs text-content-tertiary" data-loading-more="">
      {t("product.loadingMore", { visible: formatNumber(visible), total: formatNumber(total) })}
    </div>
  );
}

export function EmptyListing({ favorites }: { favorites: boolean }) {
  const { t } = useI18n();
  return (
    <div className="flex flex-col items-center justify-center gap-1 py-16 text-center" data-empty-listing="">
      {favorites ? (
        <p className="text-content-secondary">{t("product.noFavoritesMatch")}</p>
      ) : (
        <>
          <p className="font-semibold text-content">{t("product.notFound")}</p>
          <p className="text-sm text-content-secondary">{t("product.adjustFilters")}</p>
        </>
      )}
    </div>
  );
}

const contentArea = () => document.querySelector(CONTENT_AREA_SELECTOR);

export function ProductListing({ products, mode, highlight, favoritesMode }: {
  products: readonly ProductRecord[];
  mode: "grid" | "list";
  highlight: string | null;
  favoritesMode: boolean;
}) {
  const { company } = useAppData();
  const { locale } = useI18n();
  const { favoriteIds, toggleFavorite } = useFavorites();
  const { compareIds, isFull, toggleCompare } = useCompare();
  const { count, markerRef } = useIncrementalCount(products.length, `${mode}:${products.length}`, 0, contentArea);
  const onToggleFavorite = useCallback((id: number) => toggleFavorite(id), [toggleFavorite]);
  const onToggleCompare = useCallback((id: number) => toggleCompare(id), [toggleCompare]);

  if (products.length === 0) return <EmptyListing favorites={favoritesMode} />;
  const Card = mode === "grid" ? GridCard : ListCard;
  return (
    <>
      <div
        className={mode === "grid" ? "grid gap-4" : "flex flex-col gap-2"}
        style={mode === "grid" ? { gridTemplateColumns: "repeat(auto-fill, minmax(max(9rem, calc((100% - 5rem) / 6)), 1fr))" } : undefined}
        data-listing={mode}
      >
        {products.slice(0, count).map((product) => {
          const id = product.id as number;
          return (
            <Card
              key={id}
              product={product}
              companyId={company?.id}
              highlight={highlight}
              locale={locale}
              favorite={favoriteIds.has(id)}
              inCompare={compareIds.includes(id)}
              compareFull={isFull}
              onToggleFavorite={onToggleFavorite}
              onToggleCompare={onToggleCompare}
            />
          );
        })}
      </div>
      <LoadingMoreMarker visible={count} total={products.length} markerRef={markerRef} />
    </>
  );
}
