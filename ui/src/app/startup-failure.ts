// What the window shows when start-up fails: one line of plain text, never a blank page.

export const STARTUP_FAILURE_FALLBACK = "Falha ao iniciar o aplicativo.";

/** The error's own message when it has one, else a text error trimmed, else the fixed text. */
export function startupFailureMessage(error: unknown): string {
  if (error !== null && typeof error === "object" && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string" && message.trim() !== "") return message;
  }
  if (typeof error === "string" && error.trim() !== "") return error.trim();
  return STARTUP_FAILURE_FALLBACK;
}

/** Replaces the whole page body with the failure message, as text (markup stays literal). */
export function showStartupFailure(error: unknown, doc: Document = document): void {
  const block = doc.createElement("div");
  block.setAttribute("role", "alert");
  block.style.padding = "2rem";
  block.style.fontFamily = "sans-serif";
  block.style.color = "#b91c1c";
  block.textContent = startupFailureMessage(error);
  doc.body.replaceChildren(block);
}
