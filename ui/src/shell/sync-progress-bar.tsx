import { useOfflineSyncProgress } from "../data/offline-sync-provider";
import { useI18n } from "../i18n/i18n-provider";

/** A thin bar under the top bar while a synchronisation runs or has just completed. */
export function SyncProgressBar() {
  const progress = useOfflineSyncProgress();
  const { t } = useI18n();
  if (progress.status !== "syncing" && progress.status !== "completed") return null;
  const percent = progress.status === "completed" ? 100 : Math.max(0, Math.min(100, Math.round(progress.percent)));
  const label = progress.label || t("offline.syncing");
  return (
    <div
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      aria-label={label}
      title={label}
      data-sync-status={progress.status}
      className="h-1 w-full shrink-0 bg-border-subtle"
    >
      <div className="h-full bg-cta transition-[width] duration-150" style={{ width: `${percent}%` }} />
    </div>
  );
}
