// How far start-up got, as an attribute on <html>: "ready" once the provider tree and the
// routes have mounted, "failed" when start-up ended on the failure page. The end-to-end tests
// wait for it instead of guessing from the page's content.
import { useEffect } from "react";

export const APP_STATE_ATTRIBUTE = "data-app-state";

export type AppState = "ready" | "failed";

export function markAppState(state: AppState, doc: Document = document): void {
  doc.documentElement.setAttribute(APP_STATE_ATTRIBUTE, state);
}

/** Marks the page ready once it has committed its first render. */
export function AppReadyMarker(): null {
  useEffect(() => markAppState("ready"), []);
  return null;
}
