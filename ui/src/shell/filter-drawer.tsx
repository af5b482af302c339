// The narrow layout's filter drawer: from the left over a dimmed backdrop, closed by
// Escape, the backdrop or its close button; the page behind stays still while it is open.
import { X } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { lockPageScroll } from "../components/page-scroll-lock";
import { useI18n } from "../i18n/i18n-provider";

export function FilterDrawer({ open, onClose, logo, children }: { open: boolean; onClose: () => void; logo: ReactNode; children: ReactNode }) {
  const { t } = useI18n();
  useEffect(() => {
    if (!open) return undefined;
    const unlock = lockPageScroll();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // Taken here, so the product page's Escape does not also leave the page.
      event.preventDefault();
      onClose();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => {
      unlock();
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [open, onClose]);

  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50" role="dialog" aria-modal="true" aria-label={t("common.filters")} data-filter-drawer="">
      <button
        type="button"
        aria-label={t("common.closeFilters")}
        onClick={onClose}
        className="absolute inset-0 h-full w-full cursor-default bg-black/50"
        data-drawer-backdrop=""
      />
      <aside
        className="absolute inset-y-0 left-0 flex w-[min(340px,92vw)] flex-col bg-surface shadow-xl"
      >
        <div className="flex h-[71px] shrink-0 items-center gap-3 border-b border-border-subtle px-3">
          <div className="h-10 w-28 shrink-0">{logo}</div>
          <h2 className="flex-1 truncate font-semibold text-content">{t("common.filters")}</h2>
          <button
            type="button"
            aria-label={t("common.closeFilters")}
            title={t("common.closeFilters")}
            onClick={onClose}
            className="rounded-md p-2 text-content-secondary hover:bg-surface-hover hover:text-content"
          >
            <X size={18} />
          </button>
        </div>
        <div className="min-h-0 flex-1">{children}</div>
      </aside>
    </div>
  );
}
