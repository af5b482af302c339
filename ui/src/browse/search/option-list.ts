// Distinct option values (makers, models, brands) in pt-BR order.
import { lowerPt, upperPt } from "../../data/catalog-records";
import { cleanForm, titleCollator } from "./text-forms";

/** A name as option lists and loose equality see it. */
export interface OptionText {
  /** Clean form; "" when the text has none. */
  clean: string;
  /** pt-BR lower-cased clean form, the identity of the value. */
  key: string;
}

export function optionText(text: string): OptionText {
  const clean = cleanForm(text);
  return { clean, key: clean ? lowerPt(clean) : "" };
}

/** The option-list builder over texts whose clean form and key are already known. */
export function optionListOf(texts: Iterable<OptionText>, upperCase: boolean): string[] {
  const byKey = new Map<string, string>();
  for (const text of texts) {
    if (!text.clean || byKey.has(text.key)) continue;
    byKey.set(text.key, upperCase ? upperPt(text.clean) : text.clean);
  }
  return [...byKey.values()].sort(titleCollator.compare);
}

/**
 * Distinct option values in pt-BR order: the first spelling of each value wins,
 * upper-cased for display when asked.
 */
export function buildOptionList(texts: Iterable<string>, upperCase: boolean): string[] {
  const prepared: OptionText[] = [];
  for (const text of texts) prepared.push(optionText(text));
  return optionListOf(prepared, upperCase);
}
