// Stored theme and text size, and how they are put on the page root. React-free:
// the start-up script applies both before anything is rendered.

import { pageStorage, readStored, writeStored } from "../host/local-storage";

export type Theme = "light" | "dark";

export const THEME_KEY = "zelvo-desktop-theme";
export const FONT_SCALE_INDEX_KEY = "zelvo-desktop-font-scale-index";
export const FONT_SCALE_RESET_KEY = "zelvo-desktop-font-scale-reset-v3";
export const FONT_SCALE_OLD_DEFAULT_KEY = "zelvo-desktop-font-scale-default-v2";

export const FONT_SCALE_STEPS = [0.875, 1, 1.125, 1.25, 1.375, 1.5] as const;
export const DEFAULT_FONT_SCALE_INDEX = 1;
export const MAX_FONT_SCALE_INDEX = FONT_SCALE_STEPS.length - 1;

export function readStoredTheme(storage: Storage | null = pageStorage()): Theme {
  return readStored(THEME_KEY, storage) === "dark" ? "dark" : "light";
}

export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement, storage: Storage | null = pageStorage()): void {
  root.classList.toggle("dark", theme === "dark");
  writeStored(THEME_KEY, theme, storage);
}

export function clampFontScaleIndex(index: number): number {
  return Math.min(MAX_FONT_SCALE_INDEX, Math.max(0, index));
}

/**
 * The stored text-size step. An earlier release stored step 2 as its default; that
 * value is put back to step 1 once, the first time this release reads it.
 */
export function readFontScaleIndex(storage: Storage | null = pageStorage()): number {
  const stored = readStored(FONT_SCALE_INDEX_KEY, storage);
  if (stored === null || stored === "") return DEFAULT_FONT_SCALE_INDEX;
  const digits = /^[+-]?\d+/.exec(stored.trim());
  if (!digits) return DEFAULT_FONT_SCALE_INDEX;
  const index = clampFontScaleIndex(Number.parseInt(digits[0], 10));
  if (
    readStored(FONT_SCALE_RESET_KEY, storage) === null &&
    readStored(FONT_SCALE_OLD_DEFAULT_KEY, storage) !== null &&
    index === 2
  ) {
    writeStored(FONT_SCALE_RESET_KEY, "1", storage);
    writeStored(FONT_SCALE_INDEX_KEY, String(DEFAULT_FONT_SCALE_INDEX), storage);
    return DEFAULT_FONT_SCALE_INDEX;
  }
  writeStored(FONT_SCALE_RESET_KEY, "1", storage);
  return index;
}

export function fontScaleOf(index: number): number {
  return FONT_SCALE_STEPS[clampFontScaleIndex(index)];
}

/** Sets the root's scale variable; the root font size (18 px × scale) follows from the style sheet. */
export function applyFontScaleVariable(index: number, root: HTMLElement = document.documentElement): void {
  root.style.setProperty("--app-font-scale", String(fontScaleOf(index)));
}

/**
 * Start-up: the stored theme and text size go on the page before the first screen is
 * drawn, so a dark start never shows a light frame. Nothing is written for the theme:
 * its provider stores it when it mounts.
 */
export function applyStoredAppearance(root: HTMLElement = document.documentElement, storage: Storage | null = pageStorage()): void {
  root.classList.toggle("dark", readStoredTheme(storage) === "dark");
  applyStoredFontScale(root, storage);
}

/** The stored text-size step, put on the page root. */
export function applyStoredFontScale(root: HTMLElement = document.documentElement, storage: Storage | null = pageStorage()): number {
  const index = readFontScaleIndex(storage);
  applyFontScaleVariable(index, root);
  return index;
}
