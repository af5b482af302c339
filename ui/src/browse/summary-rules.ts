// The summary view's selection and the placement of its row tooltips.

/** The selection kept when the list changes: the same product when still listed, else the first. */
export function keptSelection(ids: readonly number[], selected: number | null): number | null {
  if (selected !== null && ids.includes(selected)) return selected;
  return ids.length > 0 ? ids[0] : null;
}

/** Arrow keys: step through the list, stopping at its ends; from nothing, Down takes the first and Up the last. */
export function movedSelection(ids: readonly number[], selected: number | null, direction: "down" | "up"): number | null {
  if (ids.length === 0) return selected;
  const at = selected === null ? -1 : ids.indexOf(selected);
  if (at < 0) return direction === "down" ? ids[0] : ids[ids.length - 1];
  const next = direction === "down" ? Math.min(at + 1, ids.length - 1) : Math.max(at - 1, 0);
  return ids[next];
}

export const TOOLTIP_GAP = 6;
export const TOOLTIP_EDGE = 8;
export const TOOLTIP_MAX_WIDTH = 280;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

/** Above the row when there is room for it (plus 12 pixels) or at least as much as below; centred, kept inside the window. */
export function tooltipPlacement(
  row: Box,
  tooltip: { width: number; height: number },
  viewport: { width: number; height: number },
): { top: number; left: number; side: "above" | "below" } {
  const above = row.top;
  const below = viewport.height - row.bottom;
  const side = above >= tooltip.height + 12 || above >= below ? "above" : "below";
  const top = side === "above" ? row.top - TOOLTIP_GAP - tooltip.height : row.bottom + TOOLTIP_GAP;
  const centred = row.left + row.width / 2 - tooltip.width / 2;
  const left = Math.max(TOOLTIP_EDGE, Math.min(centred, viewport.width - TOOLTIP_EDGE - tooltip.width));
  return { top, left, side };
}
