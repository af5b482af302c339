import { AArrowDown, AArrowUp } from "lucide-react";
import { useFontScale } from "./font-scale-provider";
import { useI18n } from "../i18n/i18n-provider";

const buttonClass =
  "rounded-md px-1.5 py-1 text-content-secondary transition-colors hover:bg-surface-hover hover:text-content disabled:opacity-40 disabled:hover:bg-transparent";

export function FontSizeControl() {
  const { scalePercent, canDecrease, canIncrease, decrease, increase, reset } = useFontScale();
  const { t, formatNumber } = useI18n();
  const percent = formatNumber(scalePercent);
  return (
    <div role="group" aria-label={t("accessibility.fontSize")} className="flex items-center gap-0.5">
      <button
        type="button"
        onClick={decrease}
        disabled={!canDecrease}
        aria-label={t("accessibility.decreaseFontSize")}
        title={t("accessibility.decreaseFontSize")}
        className={buttonClass}
      >
        <AArrowDown size={18} />
      </button>
      <button
        type="button"
        onClick={reset}
        aria-label={t("accessibility.fontSizeLevel", { percent })}
        title={t("accessibility.resetFontSize")}
        className={`${buttonClass} min-w-[3.2em] text-xs tabular-nums`}
      >
        {percent}%
      </button>
      <button
        type="button"
        onClick={increase}
        disabled={!canIncrease}
        aria-label={t("accessibility.increaseFontSize")}
        title={t("accessibility.increaseFontSize")}
        className={buttonClass}
      >
        <AArrowUp size={18} />
      </button>
    </div>
  );
}
