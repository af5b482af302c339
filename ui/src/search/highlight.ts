// Which application model the result cards emphasise.
import { lowerPt } from "../records/read";
import type { CatalogFilters } from "./catalog-filters";
import { looseEqual } from "./text-forms";
import { Synonyms, tokenize } from "./tokens";

/**
 * The selected model, else the longest word of the searches that is not a year, a
 * maker or too short to mean anything; null when none is left.
 */
export function highlightModel(
  globalSearch: string,
  panelSearch: string,
  filters: Pick<CatalogFilters, "modelo" | "montadora">,
  manufacturerOptions: readonly string[],
): string | null {
  const selected = filters.modelo.trim();
  if (selected) return selected;
  const makers = new Set(manufacturerOptions.map((option) => option.trim().toLowerCase()));
  let best: string | null = null;
  for (const token of tokenize(`${globalSearch} ${panelSearch}`, Synonyms.Keep)) {
    if (/^[0-9]{4}$/.test(token) || makers.has(token)) continue;
    if (looseEqual(token, filters.montadora) || token.length < 2) continue;
    if (best === null || token.length > best.length) best = token;
  }
  return best;
}

/** Whether an application line shows the highlighted model. */
export function isHighlightedModel(model: string, highlight: string | null): boolean {
  if (!highlight) return false;
  const trimmed = model.trim();
  return trimmed !== "" && lowerPt(trimmed).includes(lowerPt(highlight));
}
