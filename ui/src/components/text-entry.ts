// Whether a key press lands in something the user types into, where keys keep their
// editing meaning (caret, Escape clearing a field) instead of driving the screen.

// Inputs that are pressed or picked rather than typed into.
const NON_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "range", "submit", "reset", "file", "color", "image", "hidden"]);

export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable === true) return true;
  // Some engines leave isContentEditable unset; the attribute decides then.
  const editable = target.closest("[contenteditable]")?.getAttribute("contenteditable");
  return editable !== undefined && editable !== null && editable !== "false";
}
