import { useEffect } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { isTextEntry } from "../components/text-entry";

const OPEN_DIALOG_SELECTOR = '[role="dialog"], [role="alertdialog"], [aria-modal="true"]';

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
