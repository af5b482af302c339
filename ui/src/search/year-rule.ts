// Reading the free years text of an application ("2010/2015", "2012", "2010/...").
import { lowerPt } from "../records/read";
import { cleanForm } from "./text-forms";

/** Every run of four digits, left to right, without overlap. */
export function fourDigitNumbers(text: string): number[] {
  const found = text.match(/[0-9]{4}/g);
  return found ? found.map(Number) : [];
}

/** Open-ended texts run on to the current year. */
export function isOpenEnded(cleanYears: string): boolean {
  return cleanYears.includes("...") || /\/\s*$/.test(cleanYears);
}

/** An application's years text, read once and reused for every wanted year. */
export interface YearFacts {
  /** pt-BR lower-cased clean form; "" when the text has none. */
  key: string;
  numbers: number[];
  openEnded: boolean;
}

export function yearFacts(applicationYears: string): YearFacts {
  const clean = cleanForm(applicationYears);
  return {
    key: lowerPt(clean),
    numbers: fourDigitNumbers(clean),
    openEnded: isOpenEnded(clean),
  };
}

/** A wanted year (or years) as the rule compares it. */
export interface WantedYear {
  trimmed: string;
  key: string;
  lower: string;
  lo: number;
  hi: number;
  hasNumbers: boolean;
}

export function wantedYear(text: string): WantedYear {
  const trimmed = text.trim();
  const numbers = fourDigitNumbers(trimmed);
  return {
    trimmed,
    key: lowerPt(cleanForm(trimmed)),
    lower: lowerPt(trimmed),
    lo: numbers.length > 0 ? Math.min(...numbers) : 0,
    hi: numbers.length > 0 ? Math.max(...numbers) : 0,
    hasNumbers: numbers.length > 0,
  };
}

export function yearFactsMatch(years: YearFacts, wanted: WantedYear): boolean {
  if (!wanted.trimmed) return true;
  if (!years.key) return false;
  if (years.key === wanted.key) return true;
  if (!wanted.hasNumbers || years.numbers.length === 0) return years.key.includes(wanted.lower);
  const { lo, hi } = wanted;
  if (years.numbers.length === 1) {
    const only = years.numbers[0];
    return years.openEnded ? hi >= only : lo === only && hi === only;
  }
  const [first, second] = years.numbers;
  const from = Math.min(first, second);
  const to = years.openEnded ? Infinity : Math.max(first, second);
  return lo <= to && hi >= from;
}

/** Whether an application's years text covers the wanted year (or range of years). */
export function yearMatches(applicationYears: string, wantedYearText: string): boolean {
  return yearFactsMatch(yearFacts(applicationYears), wantedYear(wantedYearText));
}

/**
 * The years an application offers in the year list: one year, or every year of its
 * range; an open end reaches the current year. The first and last year, or null.
 */
export function yearSpan(years: YearFacts, currentYear: number): [number, number] | null {
  if (years.numbers.length === 0) return null;
  const from = Math.min(...years.numbers);
  if (years.numbers.length === 1 && !years.openEnded) return [from, from];
  const to = years.openEnded ? currentYear : Math.max(...years.numbers);
  return to < from ? null : [from, to];
}
