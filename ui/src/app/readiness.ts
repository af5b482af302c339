// How far start-up got, as attributes on <html>, for the end-to-end tests (and anyone looking
// at the page) to wait on instead of guessing from the screen's content:
// - data-app-state: "ready" once the provider tree and the routes have mounted, "failed" when
//   start-up ended on the failure page;
// - data-catalog-state: "loading" while the catalogue is read or downloaded, then "ready" (a
//   catalogue is shown), "empty" (none stored and none downloaded) or "error".
import { useEffect } from "react";
import { useAppData } from "../data/app-data-provider";

export const APP_STATE_ATTRIBUTE = "data-app-state";
export const CATALOG_STATE_ATTRIBUTE = "data-catalog-state";

export type AppState = "ready" | "failed";
export type CatalogState = "loading" | "ready" | "empty" | "error";

export function markAppState(state: AppState, doc: Document = document): void {
  doc.documentElement.setAttribute(APP_STATE_ATTRIBUTE, state);
}

export function catalogState(loading: boolean, error: string | null, productCount: number): CatalogState {
  if (loading) return "loading";
  if (error) return "error";
  return productCount > 0 ? "ready" : "empty";
}

/** Marks the page ready once it has committed its first render, and follows the catalogue. */
export function ReadinessMarker(): null {
  const { loading, error, products } = useAppData();
  const catalog = catalogState(loading, error, products.length);
  useEffect(() => markAppState("ready"), []);
  useEffect(() => document.documentElement.setAttribute(CATALOG_STATE_ATTRIBUTE, catalog), [catalog]);
  return null;
}
