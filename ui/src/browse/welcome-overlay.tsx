// The three ways into the catalogue, over the whole window at every entry that does not
// restore a session: search, plate lookup (through its slot), everything.
import { LayoutGrid, Search } from "lucide-react";
import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import { lockPageScroll } from "../components/page-scroll-lock";
import { useAppData } from "../data/app-data-provider";
import { CompanyLogo } from "../data/brand-presentation";
import { useOfflineSyncProgress } from "../data/offline-sync-provider";
import { useI18n } from "../i18n/i18n-provider";

export const WELCOME_FOCUS_DELAY_MS = 280;

export interface WelcomeOverlayProps {
  onSearch: (text: string) => void;
  onViewAll: () => void;
  /** The plate card, while plate search is available and the program is online. */
  plateCard?: ReactNode;
}

function SyncStrip() {
  const progress = useOfflineSyncProgress();
  const { t } = useI18n();
  if (progress.status !== "syncing") return null;
  const percent = Math.max(0, Math.min(100, Math.round(progress.percent)));
  return (
    <div className="absolute inset-x-0 bottom-0 border-t border-border-subtle bg-surface px-6 py-3" data-welcome-sync="">
      <div className="mx-auto flex max-w-3xl items-center justify-between text-xs text-content-secondary">
        <span>{progress.label || t("welcome.syncingCatalog")}</span>
        <span className="font-semibold tabular-nums">{percent}%</span>
      </div>
      <div className="mx-auto mt-1.5 h-1.5 max-w-3xl overflow-hidden rounded-full bg-border-subtle">
        <div className="h-full bg-cta transition-[width] duration-150" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

export const WELCOME_CARD_CLASS = "flex flex-col gap-3 rounded-2xl border border-border-subtle bg-card p-5 text-left shadow-sm";

export function WelcomeOverlay({ onSearch, onViewAll, plateCard }: WelcomeOverlayProps) {
  const { t } = useI18n();
  const { company } = useAppData();
  const titleId = useId();
  const [text, setText] = useState("");
  const fieldRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const unlock = lockPageScroll();
    const timer = setTimeout(() => fieldRef.current?.focus(), WELCOME_FOCUS_DELAY_MS);
    return () => {
      unlock();
      clearTimeout(timer);
    };
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (text.trim() !== "") onSearch(text.trim());
  };

  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      className="fixed inset-0 z-[60] flex flex-col items-center justify-center overflow-y-auto bg-page/95 px-4 py-10 backdrop-blur-sm animate-welcome-in"
      data-welcome-overlay=""
    >
      <div className="flex w-full max-w-4xl flex-col items-center gap-6">
        <div className="h-16 w-56">
          <CompanyLogo company={company} className="h-full w-full" showLink={false} />
        </div>
        <div className="text-center">
          <h1 id={titleId} className="text-2xl font-bold text-content">
            {t("welcome.title")}
          </h1>
          <p className="mt-1 text-sm text-content-secondary">{t("welcome.subtitle")}</p>
        </div>
        <div className={`grid w-full gap-4 ${plateCard ? "md:grid-cols-3" : "md:grid-cols-2"}`}>
          <form className={WELCOME_CARD_CLASS} onSubmit={submit} data-welcome-search="">
            <div className="flex items-center gap-2 text-cta">
              <Search size={20} />
              <h2 className="font-semibold text-content">{t("welcome.searchTitle")}</h2>
            </div>
            <p className="text-xs text-content-secondary">{t("welcome.searchHint")}</p>
            <input
              ref={fieldRef}
              type="search"
              value={text}
              onChange={(event) => setText(event.target.value)}
              placeholder={t("topBar.searchPlaceholder")}
              aria-label={t("topBar.searchPlaceholder")}
              className="h-10 rounded-lg border border-border bg-input px-3 text-sm text-content outline-none focus:border-cta"
            />
            <button
              type="submit"
              disabled={text.trim() === ""}
              className="h-10 rounded-lg bg-cta text-sm font-semibold text-white transition-opacity disabled:opacity-50"
            >
              {t("welcome.searchAction")}
            </button>
          </form>
          {plateCard}
          <button type="button" onClick={onViewAll} className={`${WELCOME_CARD_CLASS} hover:border-cta`} data-welcome-view-all="">
            <div className="flex items-center gap-2 text-cta">
              <LayoutGrid size={20} />
              <h2 className="font-semibold text-content">{t("welcome.viewAllTitle")}</h2>
            </div>
            <p className="text-xs text-content-secondary">{t("welcome.viewAllHint")}</p>
          </button>
        </div>
      </div>
      <SyncStrip />
    </div>
  );
}
