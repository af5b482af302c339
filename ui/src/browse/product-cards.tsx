// The grid card and the list card. Both are pure: they render again only when their
// product, highlight or favourite and comparison marks change. At rest they carry no blurred
// shadow (only under the pointer): drawn in software for each card, those shadows made
// scrolling a long list several times slower. Cards out of view are skipped by style, layout
// and paint (content-visibility), so a list a thousand cards long costs what the visible ones do.
import { Check, Copy, GitCompareArrows, Star } from "lucide-react";
import { memo, type MouseEvent } from "react";
import { Link } from "react-router-dom";
import { useProductImage } from "../data/use-product-image";
import type { Locale } from "../i18n/i18n";
import { useI18n } from "../i18n/i18n-provider";
import { displayTitle } from "../records/catalog-texts";
import { launchDate, type ProductRecord } from "../records/product";
import { readText } from "../records/read";
import { cardApplications } from "../shell/product-display";

export const GRID_APPLICATIONS = 4;
export const LIST_APPLICATIONS = 3;

export interface CardMarks {
  favorite: boolean;
  inCompare: boolean;
  compareFull: boolean;
}

export interface CardProps extends CardMarks {
  product: ProductRecord;
  companyId: unknown;
  highlight: string | null;
  locale: Locale;
  onToggleFavorite: (id: number) => void;
  onToggleCompare: (id: number) => void;
}

/** Buttons inside a card act without opening the product. */
const withoutOpening = (action: () => void) => (event: MouseEvent) => {
  event.preventDefault();
  event.stopPropagation();
  action();
};

function ProductImage({ product, companyId, className }: { product: ProductRecord; companyId: unknown; className: string }) {
  const { t } = useI18n();
  const image = useProductImage(companyId, product);
  return (
    <div className={`flex items-center justify-center overflow-hidden bg-white ${className}`}>
      {image ? (
        <img src={image} alt="" loading="lazy" className="h-full w-full object-contain" data-product-image={image} />
      ) : (
        <span className="text-xs text-neutral-400" data-product-image="">
          {t("product.noImage")}
        </span>
      )}
    </div>
  );
}

/** The title and the disabled state every compare toggle of the cards shares. */
export function compareToggleTexts(inCompare: boolean, full: boolean): { aria: string; title: string; disabled: boolean } {
  const aria = inCompare ? "Remover da comparação" : "Adicionar à comparação";
  if (inCompare) return { aria, title: "Remover da comparação", disabled: false };
  if (full) return { aria, title: "Limite de 4 produtos na comparação", disabled: true };
  return { aria, title: "Comparar produto", disabled: false };
}

function CompareToggle({ id, inCompare, full, onToggle, translated }: { id: number; inCompare: boolean; full: boolean; onToggle: (id: number) => void; translated: boolean }) {
  const { t } = useI18n();
  const fixed = compareToggleTexts(inCompare, full);
  // The grid card speaks the UI language; the list card keeps these texts in Portuguese.
  const aria = translated ? t(inCompare ? "product.removeCompare" : "product.addCompare") : fixed.aria;
  const title = translated
    ? t(inCompare ? "product.removeCompare" : full ? "product.compareLimit" : "product.compareProduct")
    : fixed.title;
  return (
    <button
      type="button"
      aria-label={aria}
      title={title}
      aria-pressed={inCompare}
      disabled={fixed.disabled}
      onClick={withoutOpening(() => onToggle(id))}
      className={`rounded-md p-1.5 transition-colors disabled:cursor-not-allowed disabled:opacity-40 ${
        inCompare ? "bg-cta text-white" : "text-content-secondary hover:bg-surface-hover hover:text-content"
      }`}
      data-compare-toggle=""
    >
      {inCompare ? <Check size={16} /> : <GitCompareArrows size={16} />}
    </button>
  );
}

export const GridCard = memo(function GridCard(props: CardProps) {
  const { product, companyId, highlight, locale, favorite } = props;
  const { t, formatNumber } = useI18n();
  const id = product.id as number;
  const code = readText(product.codigo);
  const launch = launchDate(product);
  const { lines, more } = cardApplications(product, highlight, GRID_APPLICATIONS);
  return (
    <Link
      to={`/produto/${id}`}
      className="group flex min-w-0 flex-col overflow-hidden rounded-xl border border-border-subtle bg-card transition-shadow [contain-intrinsic-size:auto_380px] [content-visibility:auto] hover:shadow-md"
      data-product-id={id}
      data-card="grid"
    >
      <div className="flex items-center gap-1 bg-card-header px-2 py-1.5">
        <button
          type="button"
          aria-label={t("product.copySku")}
          title={t("product.copySku")}
          onClick={withoutOpening(() => void navigator.clipboard?.writeText(code).catch(() => undefined))}
          className="rounded p-1 text-content-tertiary hover:bg-surface-hover hover:text-content"
        >
          <Copy size={13} />
        </button>
        <span className="min-w-0 flex-1 truncate text-[0.8rem] font-bold text-cta" title={code}>{code}</span>
        {launch ? (
          <span title={t("product.launchDateUntil", { date: launch.full })} className="shrink-0 text-[0.65rem] font-semibold text-launch-date">
            {launch.short}
          </span>
        ) : null}
        <button
          type="button"
          aria-label={t(favorite ? "product.removeFavorite" : "product.addFavorite")}
          title={t(favorite ? "product.removeFavorite" : "product.addFavorite")}
          aria-pressed={favorite}
          onClick={withoutOpening(() => props.onToggleFavorite(id))}
          className="rounded p-1 text-content-tertiary hover:bg-surface-hover"
          data-favorite-star=""
        >
          <Star size={15} className={favorite ? "fill-amber-400 text-amber-400" : ""} />
        </button>
      </div>
      <ProductImage product={product} companyId={companyId} className="aspect-square w-full" />
      <div className="flex flex-1 flex-col gap-1 px-2 pb-2 pt-1.5">
        <h3 className="line-clamp-2 text-xs font-semibold leading-snug text-content" data-card-title="">
          {displayTitle(product, locale)}
        </h3>
        <ul className="space-y-0.5 text-[0.65rem] leading-tight text-content-secondary">
          {lines.map((line, position) => (
            <li key={position} className={`flex gap-1 ${line.highlighted ? "text-cta" : ""}`} data-highlighted={line.highlighted || undefined}>
              <span className="min-w-0 flex-1 truncate">
                <b>{line.model}</b> {line.version}
              </span>
              <span className={`shrink-0 ${line.highlighted ? "font-bold" : ""}`}>{line.years}</span>
            </li>
          ))}
        </ul>
        {more > 0 ? (
          <p className="text-[0.65rem] text-content-tertiary">{t("product.moreApplications", { count: formatNumber(more) })}</p>
        ) : null}
        <div className="mt-auto flex items-center justify-between pt-1">
          <CompareToggle id={id} inCompare={props.inCompare} full={props.compareFull} onToggle={props.onToggleCompare} translated />
          <span className="text-xs font-semibold text-cta group-hover:underline">{t("product.seeMore")}</span>
        </div>
      </div>
    </Link>
  );
});

export const ListCard = memo(function ListCard(props: CardProps) {
  const { product, companyId, locale } = props;
  const id = product.id as number;
  const brands = readText(product.catalogo);
  const { lines, more } = cardApplications(product, null, LIST_APPLICATIONS);
  return (
    <Link
      to={`/produto/${id}`}
      className="flex items-center gap-3 rounded-xl border border-border-subtle bg-card p-2 transition-shadow [contain-intrinsic-size:auto_96px] [content-visibility:auto] hover:shadow-md"
      data-product-id={id}
      data-card="list"
    >
      <ProductImage product={product} companyId={companyId} className="h-[4.5rem] w-[4.5rem] shrink-0 rounded-lg" />
      <div className="min-w-0 flex-1 space-y-1">
        <div className="flex items-center gap-2">
          <span className="rounded bg-accent-subtle px-1.5 py-0.5 text-xs font-bold text-cta">{readText(product.codigo)}</span>
          <span className="truncate text-[0.65rem] uppercase tracking-wide text-content-tertiary">{brands || "—"}</span>
        </div>
        <h3 className="line-clamp-2 text-sm font-semibold leading-snug text-content" data-card-title="">
          {displayTitle(product, locale)}
        </h3>
        <div className="flex flex-wrap gap-1 text-[0.65rem] text-content-secondary">
          {lines.map((line, position) => (
            <span key={position} className="rounded bg-input px-1.5 py-0.5">
              <b>{line.model}</b> {[line.version, line.years].filter(Boolean).join(" ")}
            </span>
          ))}
          {more > 0 ? <span className="rounded bg-input px-1.5 py-0.5 font-semibold">+{more}</span> : null}
        </div>
      </div>
      <CompareToggle id={id} inCompare={props.inCompare} full={props.compareFull} onToggle={props.onToggleCompare} translated={false} />
    </Link>
  );
});
