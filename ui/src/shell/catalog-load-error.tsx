// The full-window state of a catalogue that could not be loaded and no company to show:
// the failure's text and a retry. Both screens show it before any shell.
import { useI18n } from "../i18n/i18n-provider";

export function CatalogLoadError({ error, onRetry }: { error: string; onRetry: () => void }) {
  const { t } = useI18n();
  return (
    <div className="flex h-full items-center justify-center bg-page p-6">
      <div role="alert" className="max-w-md rounded-xl border border-border-subtle bg-card p-6 text-center shadow-sm" data-testid="catalog-error">
        <p className="text-content">{error}</p>
        <button type="button" onClick={onRetry} className="mt-4 rounded-lg bg-cta px-4 py-2 text-sm font-semibold text-white">
          {t("common.tryAgain")}
        </button>
      </div>
    </div>
  );
}
