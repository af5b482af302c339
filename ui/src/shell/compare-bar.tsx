// The strip that replaces the footer while products are being compared: the count, clear
// and compare buttons, and one slot per position of the comparison.
import { GitCompareArrows, Trash2, X } from "lucide-react";
import { useAppData } from "../data/app-data-provider";
import { COMPARE_LIMIT, useCompare } from "../data/compare-provider";
import { useProductImage } from "../data/use-product-image";
import { useI18n } from "../i18n/i18n-provider";
import { primaryBrand, type ProductRecord } from "../records/product";
import { readText, upperPt } from "../records/read";

function FilledSlot({ product }: { product: ProductRecord }) {
  const { t } = useI18n();
  const { company } = useAppData();
  const { removeFromCompare } = useCompare();
  const image = useProductImage(company?.id, product);
  const code = readText(product.codigo);
  const brand = primaryBrand(product);
  return (
    <div className="group relative flex h-14 w-40 shrink-0 snap-start items-center gap-2 rounded-lg bg-white/15 px-2" data-compare-slot={product.id}>
      <span className="flex h-10 w-10 shrink-0 items-center justify-center overflow-hidden rounded bg-white text-neutral-400">
        {image ? <img src={image} alt="" className="h-full w-full object-contain" /> : "—"}
      </span>
      <span className="min-w-0">
        <span className="block truncate text-sm font-bold">{code}</span>
        {brand ? <span className="hidden truncate text-[0.6rem] uppercase tracking-wide opacity-80 sm:block">{upperPt(brand)}</span> : null}
      </span>
      <button
        type="button"
        aria-label={t("compare.removeFromCompare", { code })}
        onClick={() => removeFromCompare(product.id)}
        className="absolute -right-1.5 -top-1.5 flex h-5 w-5 items-center justify-center rounded-full bg-white text-neutral-700 shadow md:opacity-0 md:group-hover:opacity-100 md:focus:opacity-100"
      >
        <X size={12} />
      </button>
    </div>
  );
}

export function CompareBar() {
  const { t } = useI18n();
  const { compareProducts, compareCount, clearCompare, openCompareModal } = useCompare();
  const slots = Array.from({ length: COMPARE_LIMIT }, (_, position) => compareProducts[position] ?? null);
  return (
    <div className="sticky bottom-0 z-20 flex shrink-0 flex-col gap-2 bg-cta px-4 py-2 text-white md:h-[72px] md:flex-row md:items-center md:py-0" data-compare-bar="">
      <div className="flex shrink-0 items-center gap-2">
        <GitCompareArrows size={20} />
        <span className="text-sm font-bold uppercase tracking-wide">{t("compare.title")}</span>
        <span className="rounded-full bg-white/20 px-2 py-0.5 text-xs font-bold" data-compare-count="">
          {compareCount}/{COMPARE_LIMIT}
        </span>
        <button type="button" aria-label={t("compare.clearAria")} onClick={clearCompare} className="flex items-center gap-1 rounded-md px-2 py-1 text-sm hover:bg-white/15">
          <Trash2 size={16} />
          <span className="hidden sm:inline">{t("compare.clear")}</span>
        </button>
        <button
          type="button"
          aria-label={t("compare.compareProducts", { count: String(compareCount) })}
          disabled={compareCount === 0}
          onClick={openCompareModal}
          className="flex items-center gap-1.5 rounded-md bg-white px-3 py-1.5 text-sm font-bold text-cta shadow disabled:opacity-50"
          data-open-compare=""
        >
          <GitCompareArrows size={16} />
          <span className="hidden sm:inline">{t("compare.compare")}</span>({compareCount})
        </button>
      </div>
      <div className="flex min-w-0 snap-x snap-mandatory gap-2 overflow-x-auto pt-1.5 md:ml-auto">
        {slots.map((product, position) =>
          product ? (
            <FilledSlot key={product.id} product={product} />
          ) : (
            <div key={`empty-${position}`} className="flex h-14 w-40 shrink-0 snap-start items-center justify-center rounded-lg border-2 border-dashed border-white/50 text-sm opacity-80" data-compare-slot="">
              {t("compare.addSlot")}
            </div>
          ),
        )}
      </div>
    </div>
  );
}
