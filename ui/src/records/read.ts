// Readings of the members of the catalogue records as the server sends them (Portuguese
// member names). Any member may be missing or null, texts arrive untrimmed and numbers
// may come as texts, so nothing here trusts a member's type.

/** A member the server may omit or send as null. */
export type Maybe<T> = T | null | undefined;

/** Members the UI never reads stay in the record untouched. */
export interface UnknownMembers {
  [member: string]: unknown;
}

/** pt-BR lower-casing, the one used wherever names are compared. */
export function lowerPt(text: string): string {
  return text.toLocaleLowerCase("pt-BR");
}

export function upperPt(text: string): string {
  return text.toLocaleUpperCase("pt-BR");
}

/**
 * A member read as text: trimmed; a JSON number reads as its decimal text; anything
 * else (missing, null, objects, booleans) reads as "". Empty means missing.
 */
export function readText(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

/** The trimmed text, or null when it is missing or blank. */
export function optionalText(value: unknown): string | null {
  const text = readText(value);
  return text === "" ? null : text;
}

/** A number sent as a JSON number or as a decimal text; null when it is neither. */
export function readNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string") {
    const text = value.trim();
    if (text === "") return null;
    const parsed = Number(text);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** An integer member (ids, counts); texts of integers count, fractions and garbage do not. */
export function readInteger(value: unknown): number | null {
  const parsed = readNumber(value);
  return parsed !== null && Number.isInteger(parsed) ? parsed : null;
}

/** A text sent as a comma list: split on ",", pieces trimmed, empties dropped, order kept. */
export function commaList(value: unknown): string[] {
  const text = readText(value);
  if (text === "") return [];
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

/** A member that should hold a list; anything else reads as an empty list. */
export function readList<T>(value: Maybe<T[]> | unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Names (makers, models, brands) compare without regard to letter case. */
export function sameName(a: unknown, b: unknown): boolean {
  const left = readText(a);
  const right = readText(b);
  return left !== "" && lowerPt(left) === lowerPt(right);
}

/** Lower-case, then capitalise each word (pt-BR rules); words joined by single blanks. */
export function titleCase(value: unknown): string {
  const words = lowerPt(readText(value))
    .split(/\s+/)
    .filter((word) => word !== "");
  return words
    .map((word) => {
      const first = String.fromCodePoint(word.codePointAt(0)!);
      return upperPt(first) + word.slice(first.length);
    })
    .join(" ");
}
