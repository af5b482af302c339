// Distinct option values (makers, models, brands) in pt-BR order.
import { lowerPt, upperPt } from "../records/read";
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

/** The option-list builder fed one text at a time, clean form and key already known. */
export class OptionCollector {
  private readonly first = new Map<string, string>();

  add(text: OptionText): void {
    if (text.clean && !this.first.has(text.key)) this.first.set(text.key, text.clean);
  }

  list(upperCase: boolean): string[] {
    return sortedOptions([...this.first.values()], upperCase);
  }
}

/**
 * Distinct option values in pt-BR order: the first spelling of each value wins,
 * upper-cased for display when asked.
 */
export function buildOptionList(texts: Iterable<string>, upperCase: boolean): string[] {
  const collector = new OptionCollector();
  for (const text of texts) collector.add(optionText(text));
  return collector.list(upperCase);
}

/** First spellings of distinct values as the lists show them: upper-cased if asked, in pt-BR order. */
export function sortedOptions(spellings: readonly string[], upperCase: boolean): string[] {
  return (upperCase ? spellings.map(upperPt) : [...spellings]).sort(titleCollator.compare);
}
