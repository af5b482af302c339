// How a product's applications read on cards and in the summary: upper-cased models and
// versions, the highlighted model first.
import { productApplications, type ProductRecord } from "../records/product";
import { readText, upperPt } from "../records/read";
import { isHighlightedModel } from "../search/engine";

export interface ApplicationLine {
  model: string;
  version: string;
  years: string;
  highlighted: boolean;
}

export function applicationLines(product: ProductRecord, highlight: string | null): ApplicationLine[] {
  const lines = productApplications(product).map((application) => {
    const model = upperPt(readText(application.modelo));
    return {
      model,
      version: upperPt(readText(application.versao)),
      years: readText(application.anos),
      highlighted: isHighlightedModel(model, highlight),
    };
  });
  // A stable sort keeps each group in its own order.
  return highlight ? [...lines.filter((line) => line.highlighted), ...lines.filter((line) => !line.highlighted)] : lines;
}

/** The first `limit` lines (highlighted first) and how many applications are left out. */
export function cardApplications(
  product: ProductRecord,
  highlight: string | null,
  limit: number,
): { lines: ApplicationLine[]; more: number } {
  const lines = applicationLines(product, highlight);
  return { lines: lines.slice(0, limit), more: Math.max(0, lines.length - limit) };
}
