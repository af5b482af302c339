import { FileDown, Loader2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useI18n } from "../i18n/i18n-provider";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import type { ExportOptions } from "./pdf-export";
import { PdfExportRunner } from "./pdf-export-runner";

export interface ExportPdfButtonProps {
  running: boolean;
  percent: number;
  /** How many products the screen lists: nothing to export at 0. */
  count: number;
  onClick: () => void;
}

/**
 * How often the running button shows a new percentage at most. WebKit paints and composites the
 * window again for every changed label, over a hundred milliseconds of a core without a
 * graphics card, while an export reports about ninety percentages in a few seconds.
 */
export const PERCENT_FRAME_MS = 500;

/** The percentage to show: the latest reported one, renewed once per frame while running. */
function useShownPercent(running: boolean, percent: number): number {
  const latest = useRef(percent);
  latest.current = percent;
  const [shown, setShown] = useState(percent);
  useEffect(() => {
    if (!running) return;
    setShown(latest.current);
    const timer = setInterval(() => setShown(latest.current), PERCENT_FRAME_MS);
    return () => clearInterval(timer);
  }, [running]);
  return shown;
}

/** The tool bar's export button: idle label, or the spinner and the percentage while it runs. */
export function ExportPdfButton({ running, percent, count, onClick }: ExportPdfButtonProps) {
  const { t, formatNumber } = useI18n();
  const shown = useShownPercent(running, percent);
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={running || count === 0}
      title={t("pdf.exportTitle")}
      aria-label={t("pdf.exportTitle")}
      aria-busy={running}
      data-pdf-export={running ? "running" : "idle"}
      className="flex h-6 items-center gap-1 whitespace-nowrap rounded-md border border-border-subtle bg-surface px-2 text-xs text-content hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50"
    >
      {running ? <Loader2 size={13} className="animate-spin-stepped" /> : <FileDown size={13} />}
      <span>{running ? `${t("pdf.preparing")} ${formatNumber(shown)}%` : t("pdf.export")}</span>
    </button>
  );
}

export interface PdfExportControlProps {
  products: readonly ProductRecord[];
  company: CompanyRecord | null;
  exportOptions?: ExportOptions;
}

/** The button with its runner, owning the running flag and the percentage. */
export function PdfExportControl({ products, company, exportOptions }: PdfExportControlProps) {
  const [running, setRunning] = useState(false);
  const [percent, setPercent] = useState(0);
  return (
    <>
      <ExportPdfButton
        running={running}
        percent={percent}
        count={company ? products.length : 0}
        onClick={() => {
          setPercent(0);
          setRunning(true);
        }}
      />
      {company ? (
        <PdfExportRunner
          products={products}
          company={company}
          active={running}
          onProgress={setPercent}
          onDone={() => setRunning(false)}
          exportOptions={exportOptions}
        />
      ) : null}
    </>
  );
}
