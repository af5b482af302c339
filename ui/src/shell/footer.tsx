// The catalogue footer: the link back to the whole catalogue, the copyright line and
// the back-to-top button of whichever region scrolls the products.
import { ArrowUp } from "lucide-react";
import { useEffect, useState } from "react";
import { Link, useLocation } from "react-router-dom";
import { buildSettings } from "../build-settings";
import { openExternal } from "../host/shell";
import { useI18n } from "../i18n/i18n-provider";
import { DEFAULT_FILTERS } from "../search/catalog-filters";

export const BACK_TO_TOP_THRESHOLD = 400;
export const SUMMARY_LIST_SELECTOR = "[data-summary-list]";
export const CONTENT_AREA_SELECTOR = "[data-content-area]";

function scrollContainer(): HTMLElement | null {
  return document.querySelector<HTMLElement>(SUMMARY_LIST_SELECTOR) ?? document.querySelector<HTMLElement>(CONTENT_AREA_SELECTOR);
}

/** The region the button serves: looked up again whenever the page's tree or route changes. */
function useScrollContainer(): HTMLElement | null {
  const { pathname } = useLocation();
  const [container, setContainer] = useState<HTMLElement | null>(null);
  useEffect(() => {
    const update = () => setContainer((current) => {
      const found = scrollContainer();
      return found === current ? current : found;
    });
    update();
    const observer = new MutationObserver(update);
    observer.observe(document.body, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [pathname]);
  return container;
}

function BackToTop() {
  const { t } = useI18n();
  const container = useScrollContainer();
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!container) {
      setShown(false);
      return undefined;
    }
    const onScroll = () => setShown(container.scrollTop > BACK_TO_TOP_THRESHOLD);
    onScroll();
    container.addEventListener("scroll", onScroll, { passive: true });
    return () => container.removeEventListener("scroll", onScroll);
  }, [container]);
  if (!shown || !container) return <span className="h-8 w-8" />;
  return (
    <button
      type="button"
      aria-label={t("footer.backToTop")}
      title={t("footer.backToTop")}
      onClick={() => container.scrollTo({ top: 0, behavior: "smooth" })}
      className="flex h-8 w-8 items-center justify-center rounded-full bg-cta text-white shadow hover:opacity-90"
      data-back-to-top=""
    >
      <ArrowUp size={16} />
    </button>
  );
}

/** State of the footer's "Produtos" link: the whole catalogue, favourites and plate untouched. */
export const PRODUCTS_LINK_STATE = { search: "", filters: { ...DEFAULT_FILTERS } };

export function Footer({ backToTopAt }: { backToTopAt: "left" | "right" }) {
  const { t } = useI18n();
  const year = new Date().getFullYear();
  return (
    <footer className="flex h-11 shrink-0 items-center gap-4 border-t border-border-subtle bg-surface px-4 text-xs text-content-secondary" data-footer="">
      {backToTopAt === "left" ? <BackToTop /> : null}
      <Link to="/" state={PRODUCTS_LINK_STATE} className="font-semibold text-content hover:text-cta">
        Produtos
      </Link>
      <span className="min-w-0 flex-1 truncate text-center">
        {t("footer.copyrightPrefix", { year: String(year) })}{" "}
        <button
          type="button"
          title={t("footer.visitZelvoNet")}
          onClick={() => void openExternal(buildSettings.webBase).catch(() => undefined)}
          className="font-semibold text-content hover:text-cta"
        >
          {t("footer.brandName")}
        </button>
        . {t("footer.copyrightSuffix")}
      </span>
      {backToTopAt === "right" ? <BackToTop /> : null}
    </footer>
  );
}
