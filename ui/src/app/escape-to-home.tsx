import { useEffect } from "react";
import { useLocation, useNavigate } from "react-router-dom";

const OPEN_DIALOG_SELECTOR = '[role="dialog"], [role="alertdialog"], [aria-modal="true"]';

// Inputs that are pressed or picked rather than typed into do not hold Escape back.
const NON_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "range", "submit", "reset", "file", "color", "image", "hidden"]);

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable === true) return true;
  // Some engines leave isContentEditable unset; the attribute decides then.
  const editable = target.closest("[contenteditable]")?.getAttribute("contenteditable");
  return editable !== undefined && editable !== null && editable !== "false";
}

/** Escape leaves any screen but the home screen, unless typing or a dialog is open. */
export function EscapeToHome() {
  const navigate = useNavigate();
  const { pathname } = useLocation();

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || pathname === "/") return;
      // A dialog (or any other part of the page) already acted on this press.
      if (event.defaultPrevented) return;
      if (isTextEntry(event.target)) return;
      // An open dialog handles Escape itself.
      if (document.querySelector(OPEN_DIALOG_SELECTOR)) return;
      navigate("/", { state: { restore: true } });
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [pathname, navigate]);

  return null;
}
