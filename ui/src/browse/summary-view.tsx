// The summary view: a list pane of compact rows and a detail pane for the selected
// product. Arrow keys move the selection while nobody is typing.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { isTextEntry } from "../components/text-entry";
import type { Locale } from "../i18n/i18n";
import { useI18n } from "../i18n/i18n-provider";
import { categoryTrail, displayTitle } from "../records/catalog-texts";
import type { ProductRecord } from "../records/product";
import { readText } from "../records/read";
import { applicationLines, type ApplicationLine } from "../shell/product-display";
import { useIncrementalCount } from "./incremental";
import { EmptyListing, LoadingMoreMarker } from "./product-listing";
import { movedSelection, tooltipPlacement, TOOLTIP_MAX_WIDTH } from "./summary-rules";

export const SUMMARY_APPLICATIONS = 8;
export const TOOLTIP_DELAY_MS = 250;

const hasContent = (line: ApplicationLine) => line.model !== "" || line.version !== "" || line.years !== "";

interface RowProps {
  product: ProductRecord;
  highlight: string | null;
  selected: boolean;
  locale: Locale;
  onSelect: (id: number) => void;
  onHint: (id: number, element: HTMLElement | null) => void;
}

const SummaryRow = memo(function SummaryRow({ product, highlight, selected, locale, onSelect, onHint }: RowProps) {
  const id = product.id as number;
  const lines = applicationLines(product, highlight).filter(hasContent).slice(0, SUMMARY_APPLICATIONS);
  const show = (event: { currentTarget: HTMLElement }) => onHint(id, event.currentTarget);
  const hide = () => onHint(id, null);
  return (
    <button
      type="button"
      onClick={() => onSelect(id)}
      onMouseEnter={show}
      onMouseLeave={hide}
      onFocus={show}
      onBlur={hide}
      aria-current={selected ? "true" : undefined}
      className={`block w-full border-b border-border-subtle px-3 py-2 text-left transition-colors ${
        selected ? "bg-accent-subtle" : "hover:bg-surface-hover"
      }`}
      data-product-id={id}
      data-summary-row=""
    >
      <span className="block text-sm font-bold uppercase text-cta">{readText(product.codigo)}</span>
      <span className="block truncate text-xs text-content">{displayTitle(product, locale)}</span>
      <span className="block truncate text-[0.65rem] text-content-secondary">
        {lines.map((line, position) => (
          <span key={position} className={line.highlighted ? "text-cta" : ""}>
            {position > 0 ? "\u00a0\u00a0" : ""}
            <b>{line.model}</b> {line.version} - {line.years}
          </span>
        ))}
      </span>
    </button>
  );
});

function RowTooltip({ product, anchor, locale }: { product: ProductRecord; anchor: HTMLElement; locale: Locale }) {
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const place = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    const row = anchor.getBoundingClientRect();
    const placed = tooltipPlacement(
      { top: row.top, bottom: row.bottom, left: row.left, width: row.width },
      { width: element.offsetWidth, height: element.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
    );
    setPosition({ top: placed.top, left: placed.left });
  }, [anchor]);
  useLayoutEffect(place, [place]);
  useEffect(() => {
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [place]);

  const lines = applicationLines(product, null)
    .map((line) => ({ name: [line.model, line.version].filter(Boolean).join(" "), years: line.years }))
    .filter((line) => line.name !== "" || line.years !== "");
  return (
    <div
      ref={ref}
      role="tooltip"
      style={{ maxWidth: TOOLTIP_MAX_WIDTH, top: position?.top ?? 0, left: position?.left ?? 0, visibility: position ? "visible" : "hidden" }}
      className="pointer-events-none fixed z-50 rounded-lg bg-neutral-900 px-3 py-2 text-xs text-white shadow-lg"
      data-summary-tooltip=""
    >
      <p>
        <b>{readText(product.codigo)}</b> — {displayTitle(product, locale)}
      </p>
      {lines.map((line, position) => (
        <p key={position} className="text-neutral-300">
          {line.name} - {line.years}
        </p>
      ))}
    </div>
  );
}

export interface SummaryViewProps {
  products: readonly ProductRecord[];
  highlight: string | null;
  selectedId: number | null;
  onSelect: (id: number | null) => void;
  wide: boolean;
  favoritesMode: boolean;
  /** The product detail content, when that screen provides it. */
  detail?: (product: ProductRecord) => ReactNode;
}

export function SummaryView({ products, highlight, selectedId, onSelect, wide, favoritesMode, detail }: SummaryViewProps) {
  const { t, locale } = useI18n();
  const listRef = useRef<HTMLDivElement>(null);
  const detailRef = useRef<HTMLDivElement>(null);
  const selectedIndex = selectedId === null ? -1 : products.findIndex((product) => product.id === selectedId);
  const { count, markerRef } = useIncrementalCount(products.length, products, selectedIndex + 1, () => listRef.current);
  const [hint, setHint] = useState<{ id: number; anchor: HTMLElement } | null>(null);
  const hintTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const onHint = useCallback((id: number, element: HTMLElement | null) => {
    if (hintTimer.current) clearTimeout(hintTimer.current);
    hintTimer.current = null;
    if (!element) {
      setHint(null);
      return;
    }
    hintTimer.current = setTimeout(() => setHint({ id, anchor: element }), TOOLTIP_DELAY_MS);
  }, []);
  useEffect(() => {
    const hide = () => {
      if (hintTimer.current) clearTimeout(hintTimer.current);
      setHint(null);
    };
    window.addEventListener("scroll", hide, true);
    return () => {
      window.removeEventListener("scroll", hide, true);
      if (hintTimer.current) clearTimeout(hintTimer.current);
    };
  }, []);

  // Arrow keys step through the list unless the focus is in something typed into.
  const ids = products.map((product) => product.id as number);
  const idsRef = useRef(ids);
  idsRef.current = ids;
  const selectedRef = useRef(selectedId);
  selectedRef.current = selectedId;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
      if (isTextEntry(event.target) || idsRef.current.length === 0) return;
      event.preventDefault();
      onSelect(movedSelection(idsRef.current, selectedRef.current, event.key === "ArrowDown" ? "down" : "up"));
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onSelect]);

  useEffect(() => {
    if (selectedId === null) return;
    listRef.current?.querySelector(`[data-summary-row][data-product-id="${selectedId}"]`)?.scrollIntoView?.({ block: "nearest" });
    detailRef.current?.scrollTo?.({ top: 0 });
  }, [selectedId]);

  const selected = selectedIndex >= 0 ? products[selectedIndex] : null;
  const showList = wide || selected === null;
  const showDetail = wide || selected !== null;
  const hinted = hint ? products.find((product) => product.id === hint.id) : undefined;

  if (products.length === 0) return <EmptyListing favorites={favoritesMode} />;
  return (
    <div className="flex h-full min-h-0 gap-3" data-summary-view="">
      {showList ? (
        <div
          ref={listRef}
          className={`min-h-0 overflow-y-auto rounded-xl border border-border-subtle bg-card ${wide ? "w-[35%] shrink-0" : "w-full"}`}
          data-summary-list=""
        >
          {products.slice(0, count).map((product) => (
            <SummaryRow
              key={product.id as number}
              product={product}
              highlight={highlight}
              selected={product.id === selectedId}
              locale={locale}
              onSelect={onSelect}
              onHint={onHint}
            />
          ))}
          <LoadingMoreMarker visible={count} total={products.length} markerRef={markerRef} />
        </div>
      ) : null}
      {showDetail ? (
        <div ref={detailRef} className="min-h-0 min-w-0 flex-1 overflow-y-auto rounded-xl border border-border-subtle bg-card p-4" data-summary-detail="">
          {selected ? (
            <>
              <p className="mb-3 text-xs font-semibold uppercase tracking-wide text-category" data-breadcrumb="">
                {categoryTrail(selected, locale)}
              </p>
              {detail ? detail(selected) : null}
            </>
          ) : (
            <p className="py-16 text-center text-content-secondary">{t("product.selectForDetails")}</p>
          )}
        </div>
      ) : null}
      {hint && hinted ? <RowTooltip product={hinted} anchor={hint.anchor} locale={locale} /> : null}
    </div>
  );
}
