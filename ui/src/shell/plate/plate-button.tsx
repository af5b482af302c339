// The top bar's way into the plate dialog: a labelled button beside the field (wide) or
// a compact one inside it (narrow).
import { Car } from "lucide-react";
import { useI18n } from "../../i18n/i18n-provider";

export function PlateButton({ compact, onOpen }: { compact: boolean; onOpen: () => void }) {
  const { t } = useI18n();
  if (compact) {
    return (
      <button type="button" aria-label={t("topBar.openPlateModal")} title={t("topBar.openPlateModal")} onClick={onOpen} className="rounded-md p-1.5 text-cta hover:bg-surface-hover" data-plate-button="compact">
        <Car size={18} />
      </button>
    );
  }
  return (
    <button
      type="button"
      aria-label={t("topBar.openPlateModal")}
      title={t("topBar.openPlateModal")}
      onClick={onOpen}
      className="flex shrink-0 items-center gap-1.5 rounded-md border border-border px-2.5 py-1 text-sm font-semibold text-cta hover:bg-surface-hover"
      data-plate-button="wide"
    >
      <Car size={16} />
      {t("topBar.plateSearchShort")}
    </button>
  );
}
