// The row above the products: how many there are, the export slot, the view buttons, the
// sort order and the text size.
import { LayoutGrid, List, Loader2, PanelsLeftRight } from "lucide-react";
import type { ReactNode } from "react";
import { FontSizeControl } from "../components/font-size-control";
import type { TranslationKey } from "../i18n/i18n";
import { useI18n } from "../i18n/i18n-provider";
import { isSortField, type SortField } from "../search/catalog-filters";
import type { ViewMode } from "./navigation-state";

const VIEWS: { mode: ViewMode; label: TranslationKey; icon: ReactNode }[] = [
  { mode: "grid", label: "topBar.viewGrid", icon: <LayoutGrid size={15} /> },
  { mode: "list", label: "topBar.viewList", icon: <List size={15} /> },
  { mode: "resumida", label: "topBar.viewSummary", icon: <PanelsLeftRight size={15} /> },
];

const SORTS: { field: SortField; label: TranslationKey }[] = [
  { field: "access", label: "topBar.sortRecent" },
  { field: "title", label: "topBar.sortByTitle" },
  { field: "code", label: "topBar.sortByCode" },
];

export interface ToolBarProps {
  count: number;
  /** The panel text is still waiting for its debounce. */
  pending: boolean;
  viewMode: ViewMode;
  onViewMode: (mode: ViewMode) => void;
  sortField: SortField;
  onSortField: (field: SortField) => void;
  /** The PDF export button, when that feature is there. */
  exportButton?: ReactNode;
}

export function ToolBar({ count, pending, viewMode, onViewMode, sortField, onSortField, exportButton }: ToolBarProps) {
  const { t, formatNumber } = useI18n();
  return (
    <div className="flex h-[26px] shrink-0 items-center gap-3 text-xs text-content-secondary" data-tool-bar="">
      <p className="flex min-w-0 items-center gap-2 whitespace-nowrap">
        <span>
          <b className="text-content" data-result-count={count}>
            {formatNumber(count)}
          </b>{" "}
          {t("topBar.skus")}
        </span>
        {pending ? (
          <span className="flex items-center gap-1 text-content-tertiary" data-search-pending="">
            <Loader2 size={12} className="animate-spin" />
            {t("common.loading")}
          </span>
        ) : null}
      </p>
      <div className="ml-auto flex items-center gap-2">
        {exportButton}
        <div className="flex items-center rounded-md border border-border-subtle bg-surface p-0.5">
          {VIEWS.map(({ mode, label, icon }) => (
            <button
              key={mode}
              type="button"
              aria-label={t(label)}
              title={t(label)}
              aria-pressed={viewMode === mode}
              onClick={() => onViewMode(mode)}
              className={`rounded px-1.5 py-0.5 ${viewMode === mode ? "bg-cta text-white" : "hover:bg-surface-hover hover:text-content"}`}
              data-view-mode={mode}
            >
              {icon}
            </button>
          ))}
        </div>
        <select
          aria-label={t("topBar.sortProducts")}
          value={sortField}
          onChange={(event) => {
            if (isSortField(event.target.value)) onSortField(event.target.value);
          }}
          className="h-6 rounded-md border border-border-subtle bg-surface px-1 text-xs text-content outline-none"
        >
          {SORTS.map(({ field, label }) => (
            <option key={field} value={field}>
              {t(label)}
            </option>
          ))}
        </select>
        <FontSizeControl />
      </div>
    </div>
  );
}
