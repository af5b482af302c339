import { useEffect, useRef } from "react";
import { useToast } from "../components/toast-provider";
import { useI18n } from "../i18n/i18n-provider";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import { pdfFileName } from "./pdf-document";
import { exportCatalogPdf, type ExportOptions } from "./pdf-export";

export interface PdfExportRunnerProps {
  products: readonly ProductRecord[];
  company: CompanyRecord;
  active: boolean;
  onProgress: (percent: number) => void;
  onDone: () => void;
  /** Test seams handed to the export (writer, pictures). */
  exportOptions?: ExportOptions;
}

/** Renders nothing: runs one export each time `active` turns true. */
export function PdfExportRunner(props: PdfExportRunnerProps) {
  const { t } = useI18n();
  const { showToast } = useToast();
  const running = useRef(false);
  // The export reads the latest properties when it starts, not those of an older render.
  const latest = useRef({ props, t, showToast });
  latest.current = { props, t, showToast };

  useEffect(() => {
    if (!props.active || running.current) return;
    running.current = true;
    const { props: current, t: translate } = latest.current;
    exportCatalogPdf(
      current.products,
      current.company,
      { seeMore: translate("pdf.seeMore") },
      {
        ...current.exportOptions,
        fileName: pdfFileName(current.company),
        onProgress: (percent) => latest.current.props.onProgress(percent),
      },
    )
      .catch((error: unknown) => {
        console.error("Falha ao gerar PDF", error);
        latest.current.showToast(latest.current.t("pdf.error"));
      })
      .finally(() => {
        running.current = false;
        latest.current.props.onDone();
      });
  }, [props.active]);

  return null;
}
