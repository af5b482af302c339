// The product detail content: header card with the gallery, the action row and the tabs.
// The product page shows it, and so does the summary view's detail pane.
import { CalendarDays, Check, Copy, GitCompareArrows, MessageCircle, ShoppingCart, Star } from "lucide-react";
import { useMemo, useState } from "react";
import { buildSettings } from "../build-settings";
import { useAppData } from "../data/app-data-provider";
import { useCompare } from "../data/compare-provider";
import { useFavorites } from "../data/favorites-provider";
import { useNetwork } from "../data/network-provider";
import { useProductImage } from "../data/use-product-image";
import { openExternal } from "../host/shell";
import { useI18n } from "../i18n/i18n-provider";
import { displayTitle, localizedPrimaryCategory } from "../records/catalog-texts";
import type { CompanyRecord } from "../records/company";
import { launchDate, primaryBrand, type ProductRecord } from "../records/product";
import { readText, titleCase } from "../records/read";
import { DetailTabs } from "./detail-tabs";
import { galleryImages, helpButton, productWebAddress, purchaseLinks, whatsappAddress } from "./detail-rules";
import { ImageViewer } from "./image-viewer";

const openOutside = (address: string) => void openExternal(address).catch(() => undefined);

function HeaderCard({ product, company }: { product: ProductRecord; company: CompanyRecord | null }) {
  const { t, locale } = useI18n();
  const resolved = useProductImage(company?.id, product);
  const images = useMemo(() => galleryImages(product, resolved), [product, resolved]);
  const [shownFor, setShownFor] = useState<number>(product.id);
  const [index, setIndex] = useState(0);
  const [viewerOpen, setViewerOpen] = useState(false);
  // Another product starts at its first image.
  if (shownFor !== product.id) {
    setShownFor(product.id);
    setIndex(0);
    setViewerOpen(false);
  }
  const current = Math.min(index, Math.max(images.length - 1, 0));
  const title = displayTitle(product, locale);
  const brand = primaryBrand(product);
  const code = readText(product.codigo);
  const launch = launchDate(product);
  const category = localizedPrimaryCategory(product, locale);
  const position = titleCase(product.posicao);
  const side = titleCase(product.lado);
  const image = images[current];

  return (
    <section className="flex flex-col gap-4 rounded-xl border border-border-subtle bg-card p-4 shadow-sm sm:flex-row" data-header-card="">
      <div className="flex w-[220px] shrink-0 flex-col gap-2">
        <button
          type="button"
          disabled={!image}
          aria-label={t(image ? "product.enlargeImage" : "product.noImageAlt")}
          onClick={() => setViewerOpen(true)}
          className="flex h-[220px] w-[220px] items-center justify-center overflow-hidden rounded-lg border border-border-subtle bg-white disabled:cursor-default"
          data-main-image=""
        >
          {image ? (
            <img src={image} alt={title} className="h-full w-full object-contain" data-gallery-image={image} />
          ) : (
            <span className="text-sm text-neutral-400">{t("product.noImage")}</span>
          )}
        </button>
        {images.length > 1 ? (
          <div className="flex gap-1.5 overflow-x-auto pb-1" data-thumbnails="">
            {images.map((address, position) => (
              <button
                key={address}
                type="button"
                aria-label={`${position + 1} / ${images.length}`}
                aria-current={position === current ? "true" : undefined}
                onClick={() => setIndex(position)}
                className={`h-11 w-11 shrink-0 overflow-hidden rounded-md border-2 bg-white ${position === current ? "border-cta" : "border-border-subtle"}`}
                data-thumbnail={position}
              >
                <img src={address} alt="" className="h-full w-full object-contain" />
              </button>
            ))}
          </div>
        ) : null}
      </div>
      <div className="min-w-0 flex-1 space-y-2">
        <div className="flex flex-wrap items-center gap-2">
          {brand ? <span className="rounded-md bg-marca/10 px-2 py-0.5 text-xs font-bold uppercase text-marca" data-brand-badge="">{brand}</span> : null}
          <span className="flex items-center gap-1 rounded-md bg-input px-1.5 py-0.5 text-sm font-bold text-cta">
            <button
              type="button"
              aria-label={t("product.copySku")}
              title={t("product.copySku")}
              onClick={() => void navigator.clipboard?.writeText(code).catch(() => undefined)}
              className="rounded p-0.5 text-content-tertiary hover:text-content"
            >
              <Copy size={13} />
            </button>
            <span data-product-code="">{code}</span>
          </span>
          {launch ? (
            <span className="ml-auto flex items-center gap-1 text-xs font-semibold text-launch-date" data-launch-date="">
              <CalendarDays size={14} />
              {launch.full}
            </span>
          ) : null}
        </div>
        <h1 className="text-xl font-bold leading-snug text-content" data-product-title="">{title}</h1>
        {category ? <span className="inline-block rounded-full border border-category-border bg-category-bg px-2.5 py-0.5 text-xs font-semibold uppercase text-category">{category}</span> : null}
        {position ? (
          <p className="text-sm text-content-secondary" data-position="">
            <span className="font-semibold">{t("product.position")}</span> {position}
          </p>
        ) : null}
        {side ? (
          <p className="text-sm text-content-secondary" data-side="">
            <span className="font-semibold">{t("product.side")}</span> {side}
          </p>
        ) : null}
      </div>
      {viewerOpen && images.length > 0 ? (
        <ImageViewer images={images} index={current} alt={title} onIndex={setIndex} onClose={() => setViewerOpen(false)} />
      ) : null}
    </section>
  );
}

const actionButton = "flex items-center gap-1.5 rounded-lg border px-3 py-1.5 text-sm font-semibold transition-colors";

function ActionRow({ product, company }: { product: ProductRecord; company: CompanyRecord | null }) {
  const { t } = useI18n();
  const { isOnline } = useNetwork();
  const { isFavorite, toggleFavorite } = useFavorites();
  const { isInCompare, isFull, toggleCompare } = useCompare();
  const id = product.id;
  const favorite = isFavorite(id);
  const inCompare = isInCompare(id);
  // Opening hours are read when the product is shown, not on a timer.
  const help = useMemo(() => helpButton(company, new Date()), [company, id]);
  const links = purchaseLinks(product, company);
  const openHelp = () => {
    if (!help) return;
    const message = t("product.whatsappMessage", { sku: readText(product.codigo), url: productWebAddress(buildSettings.webBase, company, product) });
    openOutside(whatsappAddress(help.phone, message));
  };

  return (
    <section className="flex flex-wrap items-center gap-2" data-action-row="">
      <button
        type="button"
        aria-pressed={favorite}
        onClick={() => toggleFavorite(id)}
        className={`${actionButton} ${favorite ? "border-cta text-cta" : "border-border text-content hover:bg-surface-hover"}`}
        data-save-button=""
      >
        <Star size={16} className={favorite ? "fill-current" : ""} />
        {t(favorite ? "product.saved" : "product.save")}
      </button>
      <button
        type="button"
        aria-pressed={inCompare}
        disabled={!inCompare && isFull}
        title={!inCompare && isFull ? t("product.compareLimit") : undefined}
        onClick={() => toggleCompare(id)}
        className={`${actionButton} disabled:cursor-not-allowed disabled:opacity-40 ${inCompare ? "border-cta bg-cta text-white" : "border-border text-content hover:bg-surface-hover"}`}
        data-compare-button=""
      >
        {inCompare ? <Check size={16} /> : <GitCompareArrows size={16} />}
        {t(inCompare ? "product.inCompare" : "compare.compare")}
      </button>
      {isOnline && (help || links.length > 0) ? (
        <div className="ml-auto flex flex-wrap items-center gap-2">
          {help ? (
            <button type="button" onClick={openHelp} className={`${actionButton} border-border text-content hover:bg-surface-hover`} data-help-button="">
              <MessageCircle size={16} style={{ color: help.color }} />
              {t("product.needHelp")}
            </button>
          ) : null}
          {links.map((link, position) => (
            <button
              key={position}
              type="button"
              onClick={() => openOutside(link.address)}
              className={`${actionButton} border-cta bg-cta text-white hover:opacity-90`}
              data-purchase-link={link.address}
            >
              <ShoppingCart size={16} />
              {link.store ?? t("product.buy")}
            </button>
          ))}
        </div>
      ) : null}
    </section>
  );
}

export function ProductDetail({ product }: { product: ProductRecord }) {
  const { company } = useAppData();
  return (
    <div className="flex flex-col gap-4" data-product-detail={product.id}>
      <HeaderCard product={product} company={company} />
      <ActionRow product={product} company={company} />
      <DetailTabs product={product} company={company} />
    </div>
  );
}
