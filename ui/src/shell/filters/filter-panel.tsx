// The filter panel: panel search with its three modes, the application lists, brands
// and the category tree. Shown in the home screen's side bar or drawer and on the
// product page.
import { Car, ChevronDown, ChevronRight, RotateCcw } from "lucide-react";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import type { TranslationKey } from "../../i18n/i18n";
import { useI18n } from "../../i18n/i18n-provider";
import { categoryChildren, categoryId, type CategoryNode } from "../../records/categories";
import type { ProductRecord } from "../../records/product";
import { categoryNodeName, translatedCategoryNames } from "../../records/catalog-texts";
import { buildOptionList, looseEqual } from "../../search/engine";
import type { SearchMode } from "../../search/catalog-filters";
import { ancestorIds } from "./category-tree";
import { applyPanelEdit, type PanelEdit } from "./panel-edits";
import type { FilterState } from "./use-filter-state";

const MODES: { mode: SearchMode; label: string; placeholder: TranslationKey }[] = [
  { mode: "sku", label: "SKU", placeholder: "filters.searchSku" },
  { mode: "oem", label: "OEM", placeholder: "filters.searchOem" },
  { mode: "cross", label: "REF", placeholder: "filters.searchCross" },
];

export interface FilterPanelProps {
  state: FilterState;
  /** The whole product list, for category names its translations give. */
  products: readonly ProductRecord[];
  /** The screen's reset (filters and whatever else the screen clears). */
  onReset: () => void;
}

export function FilterPanel({ state, products, onReset }: FilterPanelProps) {
  const { t } = useI18n();
  const { filters } = state;
  const edit = (change: PanelEdit) => state.setFilters((current) => applyPanelEdit(current, change));
  const placeholder = MODES.find((entry) => entry.mode === filters.searchMode)?.placeholder ?? "filters.searchSku";

  return (
    <div className="flex h-full min-h-0 flex-col text-sm" data-filter-panel="">
      <div className="shrink-0 space-y-2 border-b border-border-subtle p-3">
        <div className="flex gap-1" role="group">
          {MODES.map(({ mode, label }) => {
            const active = filters.searchMode === mode;
            return (
              <button
                key={mode}
                type="button"
                aria-pressed={active}
                onClick={() => edit({ kind: "mode", mode })}
                className={`flex-1 rounded-md px-2 py-1 text-xs font-semibold transition-colors ${
                  active ? "bg-accent text-white" : "bg-input text-content-secondary hover:bg-surface-hover"
                }`}
              >
                {label}
              </button>
            );
          })}
        </div>
        <input
          type="search"
          value={filters.search}
          placeholder={t(placeholder)}
          aria-label={t(placeholder)}
          onChange={(event) => edit({ kind: "search", text: event.target.value })}
          className="w-full rounded-md border border-border bg-input px-2 py-1.5 text-content outline-none focus:border-accent"
        />
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto">
        <CollapsibleSection title={t("filters.application")} icon={<Car size={16} />} initiallyOpen>
          <div className="space-y-2">
            <OptionSelect
              label={t("filters.manufacturer")}
              value={filters.montadora}
              options={state.manufacturerOptions}
              upperCase
              onChange={(value) => edit({ kind: "manufacturer", value })}
            />
            <OptionSelect
              label={t("filters.model")}
              value={filters.modelo}
              options={state.modelOptions}
              upperCase
              onChange={(value) => edit({ kind: "model", value })}
            />
            <OptionSelect
              label={t("filters.year")}
              value={filters.ano}
              options={state.yearOptions}
              upperCase={false}
              onChange={(value) => edit({ kind: "year", value })}
            />
          </div>
        </CollapsibleSection>

        {state.brandOptions.length >= 2 && (
          <CollapsibleSection title={t("filters.brands")} initiallyOpen={false}>
            <div className="max-h-48 space-y-0.5 overflow-y-auto" data-brand-list="">
              {state.brandOptions.map((brand) => {
                const selected = filters.catalogo === brand;
                return (
                  <button
                    key={brand}
                    type="button"
                    aria-pressed={selected}
                    onClick={() => edit({ kind: "brand", value: brand })}
                    className={`block w-full truncate rounded px-2 py-1 text-left ${
                      selected ? "bg-accent-subtle font-semibold text-accent" : "text-content hover:bg-surface-hover"
                    }`}
                  >
                    {brand}
                  </button>
                );
              })}
            </div>
          </CollapsibleSection>
        )}

        <section className="border-b border-border-subtle p-3">
          <h3 className="mb-2 font-semibold text-content">{t("filters.categories")}</h3>
          <CategoryTree
            tree={state.categoryTree}
            selected={filters.category}
            products={products}
            onSelect={(id) => edit({ kind: "category", id })}
          />
        </section>
      </div>

      <div className="shrink-0 border-t border-border-subtle p-3">
        <button
          type="button"
          onClick={onReset}
          className="flex w-full items-center justify-center gap-2 rounded-md border border-border px-3 py-1.5 font-medium text-content hover:bg-surface-hover"
        >
          <RotateCcw size={14} />
          {t("filters.reset")}
        </button>
      </div>
    </div>
  );
}

function CollapsibleSection({
  title,
  icon,
  initiallyOpen,
  children,
}: {
  title: string;
  icon?: ReactNode;
  initiallyOpen: boolean;
  children: ReactNode;
}) {
  const [open, setOpen] = useState(initiallyOpen);
  return (
    <section className="border-b border-border-subtle">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="flex w-full items-center gap-2 px-3 py-2.5 text-left font-semibold text-content hover:bg-surface-hover"
      >
        {icon}
        <span className="flex-1">{title}</span>
        <ChevronDown size={16} className={`transition-transform ${open ? "rotate-180" : ""}`} aria-hidden />
      </button>
      {open && <div className="px-3 pb-3">{children}</div>}
    </section>
  );
}

/**
 * A drop-down over the facet options. A selection the options do not hold (the plate
 * lookup may bring one) is listed too, so the list never shows something else.
 */
function OptionSelect({
  label,
  value,
  options,
  upperCase,
  onChange,
}: {
  label: string;
  value: string;
  options: string[];
  upperCase: boolean;
  onChange: (value: string) => void;
}) {
  const entries = useMemo(() => {
    if (!value.trim() || options.some((option) => looseEqual(option, value))) return options;
    return buildOptionList([...options, value], upperCase);
  }, [options, value, upperCase]);
  const shown = value.trim() ? (entries.find((option) => looseEqual(option, value)) ?? "") : "";
  return (
    <select
      aria-label={label}
      value={shown}
      onChange={(event) => onChange(event.target.value)}
      className="w-full rounded-md border border-border bg-input px-2 py-1.5 text-content outline-none focus:border-accent"
    >
      <option value="">{label}</option>
      {entries.map((option) => (
        <option key={option} value={option}>
          {option}
        </option>
      ))}
    </select>
  );
}

function CategoryTree({
  tree,
  selected,
  products,
  onSelect,
}: {
  tree: CategoryNode[];
  selected: string;
  products: readonly ProductRecord[];
  onSelect: (id: string) => void;
}) {
  const { t, locale } = useI18n();
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const productNames = useMemo(() => translatedCategoryNames(products as ProductRecord[], locale), [products, locale]);

  // The path to the selected node opens whenever the selection or the tree changes;
  // nothing is ever closed on the user's behalf.
  useEffect(() => {
    const ancestors = ancestorIds(tree, selected);
    if (ancestors.length === 0) return;
    setExpanded((current) => {
      if (ancestors.every((id) => current.has(id))) return current;
      return new Set([...current, ...ancestors]);
    });
  }, [tree, selected]);

  const toggle = (id: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  if (tree.length === 0) {
    return <p className="text-content-tertiary">{t("filters.noCategories")}</p>;
  }

  const rows = (nodes: CategoryNode[], depth: number): ReactNode[] =>
    nodes.map((node, position) => {
      const id = categoryId(node);
      const children = categoryChildren(node);
      const open = expanded.has(id);
      const isSelected = id !== "" && selected.trim() === id;
      return (
        <li key={id || `${depth}-${position}`}>
          <div className="flex items-center" style={{ paddingLeft: depth * 8 }}>
            <button
              type="button"
              aria-current={isSelected ? "true" : undefined}
              onClick={() => {
                onSelect(id);
                if (children.length > 0) toggle(id);
              }}
              className={`flex-1 truncate rounded px-1.5 py-1 text-left ${
                isSelected ? "bg-category-bg font-semibold text-category" : "text-content hover:bg-surface-hover"
              }`}
            >
              {categoryNodeName(node, locale, productNames)}
            </button>
            {children.length > 0 && (
              <button
                type="button"
                aria-label={t(open ? "filters.collapseCategory" : "filters.expandCategory")}
                aria-expanded={open}
                onClick={() => toggle(id)}
                className="rounded p-1 text-content-secondary hover:bg-surface-hover"
              >
                {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
              </button>
            )}
          </div>
          {open && children.length > 0 && <ul>{rows(children, depth + 1)}</ul>}
        </li>
      );
    });

  return <ul data-category-tree="">{rows(tree, 0)}</ul>;
}
