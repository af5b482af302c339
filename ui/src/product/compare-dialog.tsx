// The side-by-side comparison: always four columns, the compared products first, then
// empty ones; basic information, additional information and applications as rows.
import { Car, GitCompareArrows } from "lucide-react";
import type { ReactNode } from "react";
import { Modal, ModalCloseButton } from "../components/modal";
import { useAppData } from "../data/app-data-provider";
import { COMPARE_LIMIT, useCompare } from "../data/compare-provider";
import { useProductImage } from "../data/use-product-image";
import { useI18n } from "../i18n/i18n-provider";
import { displayTitle, localizedCategories } from "../records/catalog-texts";
import { primaryBrand, type ProductRecord } from "../records/product";
import { readText, titleCase, upperPt } from "../records/read";
import { additionalRows, applicationGroups, oemEntries } from "./detail-rules";

const DASH = "—";
const columnsStyle = { gridTemplateColumns: `repeat(${COMPARE_LIMIT}, minmax(168px, 1fr))` };

function Row({ label, cells, testId }: { label?: string; cells: ReactNode[]; testId?: string }) {
  return (
    <div className="border-b border-border-subtle md:flex" data-compare-row={testId}>
      {label !== undefined ? (
        <div className="bg-card-header px-3 py-1 text-[0.65rem] font-semibold uppercase tracking-wide text-content-secondary md:w-[120px] md:shrink-0 md:bg-transparent md:py-2">
          {label}
        </div>
      ) : (
        <div className="hidden md:block md:w-[120px] md:shrink-0" />
      )}
      <div className="grid min-w-[672px] flex-1" style={columnsStyle}>
        {cells.map((cell, position) => (
          <div key={position} className="border-l border-border-subtle px-3 py-2 text-sm text-content first:border-l-0 md:first:border-l" data-compare-cell="">
            {cell}
          </div>
        ))}
      </div>
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section>
      <h3 className="bg-accent-subtle px-3 py-1.5 text-xs font-bold uppercase tracking-wide text-cta">{title}</h3>
      {children}
    </section>
  );
}

function ColumnHead({ product }: { product: ProductRecord }) {
  const { t, locale } = useI18n();
  const { company } = useAppData();
  const image = useProductImage(company?.id, product);
  const brand = primaryBrand(product);
  return (
    <div className="flex flex-col items-center gap-2 text-center" data-compare-column={product.id}>
      {brand ? (
        <span className="rounded-md bg-accent-subtle px-2 py-0.5 text-xs font-bold uppercase text-cta" data-compare-badge="">
          {brand} {upperPt(readText(product.codigo))}
        </span>
      ) : null}
      <span className="flex h-20 w-20 items-center justify-center overflow-hidden rounded-lg border border-border-subtle bg-white sm:h-[100px] sm:w-[100px]">
        {image ? <img src={image} alt="" className="h-full w-full object-contain" /> : <span className="text-xs text-neutral-400">{t("compare.noImage")}</span>}
      </span>
      <span className="line-clamp-3 text-xs font-bold uppercase text-content">{displayTitle(product, locale)}</span>
    </div>
  );
}

const orDash = (text: string) => (text === "" ? DASH : text);

export function CompareDialog() {
  const { t, locale } = useI18n();
  const { compareProducts, isModalOpen, closeCompareModal } = useCompare();
  if (!isModalOpen || compareProducts.length === 0) return null;
  const shown = compareProducts.slice(0, COMPARE_LIMIT);
  const empty = Array.from({ length: COMPARE_LIMIT - shown.length }, () => null);
  const cells = (cell: (product: ProductRecord) => ReactNode) => [...shown.map(cell), ...empty];
  const additional = additionalRows(shown);
  const chips = (texts: string[], mono = false) =>
    texts.length === 0 ? (
      DASH
    ) : (
      <span className="flex flex-wrap gap-1">
        {texts.map((text, position) => (
          <span key={position} className={`rounded border border-border px-1.5 py-0.5 text-[0.65rem] uppercase ${mono ? "font-mono" : "font-semibold"}`}>
            {text}
          </span>
        ))}
      </span>
    );

  return (
    <Modal
      open
      onClose={closeCompareModal}
      ariaLabel={t("compare.modalAria")}
      className="h-full max-h-none max-w-none rounded-none sm:h-auto sm:max-h-[92vh] sm:w-[min(1200px,96vw)] sm:max-w-none sm:rounded-2xl"
    >
      <div className="flex items-center gap-2 border-b border-border-subtle px-4 py-3">
        <GitCompareArrows size={20} className="text-cta" />
        <h2 className="text-base font-bold text-content">{t("compare.modalTitle")}</h2>
        <span className="rounded-full bg-accent-subtle px-2 py-0.5 text-xs font-semibold text-cta" data-compare-items="">
          {shown.length} {t(shown.length === 1 ? "compare.item" : "compare.items")}
        </span>
        <ModalCloseButton onClose={closeCompareModal} className="ml-auto" />
      </div>
      <div className="min-h-0 flex-1 overflow-auto" data-compare-dialog="">
        <Row cells={cells((product) => <ColumnHead product={product} />)} testId="head" />
        <Section title={t("compare.basicInfo")}>
          <Row label={t("compare.categories")} cells={cells((product) => chips(localizedCategories(product, locale)))} />
          <Row label={t("compare.position")} cells={cells((product) => orDash(titleCase(product.posicao)))} />
          <Row label={t("compare.side")} cells={cells((product) => orDash(titleCase(product.lado)))} />
          <Row label={t("compare.originalCode")} cells={cells((product) => chips(oemEntries(product).map((entry) => entry.code), true))} />
        </Section>
        <Section title={t("compare.additionalInfo")}>
          {additional.length === 0 ? (
            <p className="px-3 py-3 text-sm text-content-secondary">{t("compare.noAdditionalInfo")}</p>
          ) : (
            additional.map((row) => <Row key={row.title} label={row.title} cells={[...row.cells, ...empty]} testId="additional" />)
          )}
        </Section>
        <Section title={t("compare.applications")}>
          <Row
            cells={cells((product) => {
              const groups = applicationGroups(product);
              if (groups.length === 0) return <span className="text-content-secondary">{t("compare.noApplications")}</span>;
              return (
                <div className="space-y-2">
                  {groups.map((group) => (
                    <div key={group.manufacturer}>
                      <p className="flex items-center justify-between gap-1 text-xs font-bold text-cta">
                        <span>{group.manufacturer}</span>
                        <span className="flex items-center gap-0.5 text-[0.6rem] text-content-secondary">
                          <Car size={12} />
                          {group.type}
                        </span>
                      </p>
                      <ul className="text-xs">
                        {group.applications.map((application, position) => (
                          <li key={position} className="flex justify-between gap-2">
                            <b>{upperPt(readText(application.modelo))}</b>
                            <span className="text-content-secondary">{readText(application.anos)}</span>
                          </li>
                        ))}
                      </ul>
                    </div>
                  ))}
                </div>
              );
            })}
          />
        </Section>
      </div>
    </Modal>
  );
}
