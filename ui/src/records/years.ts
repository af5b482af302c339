// The years text of an application.
import { readText } from "./read";

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;

/** Zero-width characters removed, no-break spaces made blanks, white space collapsed, trimmed. */
export function cleanYearsText(value: unknown): string {
  return readText(value)
    .replace(ZERO_WIDTH, "")
    .replace(/\u00A0/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

export interface YearsReading {
  /** The clean text the numbers were read from. */
  clean: string;
  /** Every four-digit number, in the order written. */
  years: number[];
  /** Contains "..." or ends in "/": the range reaches the current year. */
  openEnded: boolean;
  /** Smallest year, or null without years. */
  from: number | null;
  /** Largest year, or the current year when open-ended; null without years. */
  to: number | null;
}

/**
 * The four-digit numbers of a clean years text: every run of four digits, left to right
 * without overlap (the same reading the search's year rule uses).
 */
export function yearNumbers(clean: string): number[] {
  return Array.from(clean.matchAll(/\d{4}/g), (match) => Number(match[0]));
}

export function isOpenEndedYears(clean: string): boolean {
  return clean.includes("...") || /\/\s*$/.test(clean);
}

export function readYearsText(value: unknown, currentYear = new Date().getFullYear()): YearsReading {
  const clean = cleanYearsText(value);
  const years = yearNumbers(clean);
  const openEnded = isOpenEndedYears(clean);
  if (years.length === 0) return { clean, years, openEnded, from: null, to: null };
  const from = Math.min(...years);
  const to = openEnded ? currentYear : Math.max(...years);
  return { clean, years, openEnded, from, to };
}
