// The blocking update dialog: the offer with its notes, the download's progress, or the failure.
import { LoaderCircle } from "lucide-react";
import { useI18n } from "../../i18n/i18n-provider";
import { useAppUpdate, type DownloadProgress } from "./app-update-provider";

/** Whole percent of a known, non-zero total (at most 100), else null. */
export function progressPercent(progress: DownloadProgress): number | null {
  const { downloadedBytes, totalBytes } = progress;
  if (totalBytes === null || !(totalBytes > 0)) return null;
  return Math.min(100, Math.round((downloadedBytes / totalBytes) * 100));
}

const UNKNOWN_PROGRESS_WIDTH = 12;

export function UpdateDialog() {
  const { phase, updateInfo, downloadProgress, errorMessage, acceptUpdate, declineUpdate } = useAppUpdate();
  const { t, formatNumber } = useI18n();
  if (!updateInfo) return null;

  const title =
    phase === "downloading" ? t("update.downloadingTitle") : phase === "error" ? t("update.errorTitle") : t("update.availableTitle");
  const description =
    phase === "downloading"
      ? t("update.downloadingDescription", { version: updateInfo.version })
      : phase === "error"
        ? errorMessage || t("update.errorDescription")
        : t("update.availableDescription", { next: updateInfo.version, current: updateInfo.currentVersion });
  const percent = progressPercent(downloadProgress);

  return (
    <div className="fixed inset-0 z-[100] flex items-center justify-center bg-black/70 p-4" data-testid="app-update-overlay">
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="app-update-title"
        aria-describedby="app-update-description"
        className="w-full max-w-lg rounded-2xl border border-border-subtle bg-card p-6 shadow-2xl"
      >
        <h2 id="app-update-title" className="text-lg font-bold text-content">
          {title}
        </h2>
        <p id="app-update-description" className="mt-2 text-sm text-content-secondary">
          {description}
        </p>
        {phase === "prompt" && updateInfo.notes !== "" ? (
          <div className="mt-4 max-h-40 overflow-y-auto rounded-lg border border-border-subtle bg-page p-3" data-testid="app-update-notes">
            <h3 className="text-xs font-semibold uppercase text-content-tertiary">{t("update.notes")}</h3>
            <p className="mt-1 whitespace-pre-line text-sm text-content">{updateInfo.notes}</p>
          </div>
        ) : null}
        {phase === "downloading" ? (
          <div className="mt-4">
            <div className="h-2 w-full overflow-hidden rounded-full bg-page">
              <div
                className="h-full rounded-full bg-cta transition-[width] duration-200"
                style={{ width: `${percent ?? UNKNOWN_PROGRESS_WIDTH}%` }}
                data-testid="app-update-bar"
              />
            </div>
            <p className="mt-2 text-xs text-content-secondary" data-testid="app-update-progress">
              {percent === null ? t("update.progressIndeterminate") : t("update.progressPercent", { percent: formatNumber(percent) })}
            </p>
          </div>
        ) : null}
        {phase === "prompt" || phase === "error" ? (
          <div className="mt-6 flex justify-end gap-3">
            <button
              type="button"
              onClick={declineUpdate}
              className="rounded-lg border border-border px-4 py-2 text-sm font-medium text-content hover:bg-page"
            >
              {t("update.later")}
            </button>
            <button
              type="button"
              onClick={() => void acceptUpdate()}
              className="flex items-center gap-2 rounded-lg bg-cta px-4 py-2 text-sm font-semibold text-white"
            >
              {phase === "error" ? <LoaderCircle size={14} className="animate-spin" aria-hidden="true" /> : null}
              {phase === "error" ? t("update.retry") : t("update.installNow")}
            </button>
          </div>
        ) : null}
      </div>
    </div>
  );
}
