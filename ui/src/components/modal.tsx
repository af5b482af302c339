import { X } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { twMerge } from "tailwind-merge";
import { lockPageScroll } from "./page-scroll-lock";

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  children: ReactNode;
  className?: string;
  ariaLabel?: string;
  /** False: neither Escape nor the backdrop closes the dialog. */
  dismissible?: boolean;
  /** True: stacks above the notifications (100) instead of below them. */
  priority?: boolean;
  /** A stacking level of its own, above both. */
  stackLevel?: number;
}

const FOCUSABLE = [
  "a[href]",
  "area[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "iframe",
  "[contenteditable]:not([contenteditable='false'])",
  "[tabindex]",
].join(",");

function focusables(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.closest("[inert], [hidden]"),
  );
}

// Open dialogs, oldest first: only the newest takes Escape and keeps focus.
const openDialogs: object[] = [];
const isTopmost = (dialog: object) => openDialogs[openDialogs.length - 1] === dialog;

/** The one dialog every screen shares. */
export function Modal({ open, onClose, children, className, ariaLabel, dismissible = true, priority = false, stackLevel }: ModalProps) {
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  const dismissibleRef = useRef(dismissible);
  dismissibleRef.current = dismissible;
  const panelRef = useRef<HTMLDivElement>(null);
  // Read while rendering the opening: by the time effects run, content with autoFocus
  // may already hold the focus.
  const openerRef = useRef<Element | null>(null);
  if (!open) openerRef.current = null;
  else if (openerRef.current === null) openerRef.current = document.activeElement;

  useEffect(() => {
    if (!open) return undefined;
    const dialog = {};
    const opener = openerRef.current;
    openDialogs.push(dialog);
    const unlockScroll = lockPageScroll();

    const panel = panelRef.current;
    const focusInside = (last = false) => {
      if (!panel) return;
      const items = focusables(panel);
      (items.length === 0 ? panel : last ? items[items.length - 1] : items[0]).focus();
    };
    if (panel && !panel.contains(document.activeElement)) focusInside();

    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTopmost(dialog)) return;
      if (event.key === "Escape") {
        // Content that handled Escape itself (a list, a field) has the first word.
        if (event.defaultPrevented) return;
        // Handled here: the route's Escape must not act on the same press.
        event.preventDefault();
        if (dismissibleRef.current) onCloseRef.current();
        return;
      }
      if (event.key !== "Tab" || !panel) return;
      const items = focusables(panel);
      const active = document.activeElement;
      const first = items[0];
      const last = items[items.length - 1];
      if (items.length === 0) {
        event.preventDefault();
        panel.focus();
      } else if (!panel.contains(active) || (event.shiftKey ? active === first : active === last)) {
        event.preventDefault();
        (event.shiftKey ? last : first).focus();
      }
    };
    // Focus that escapes (a click behind, a screen reader's jump) is brought back.
    const onFocusIn = (event: FocusEvent) => {
      if (!isTopmost(dialog) || !panel || panel.parentElement?.contains(event.target as Node)) return;
      focusInside();
    };
    window.addEventListener("keydown", onKeyDown);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("focusin", onFocusIn);
      openDialogs.splice(openDialogs.indexOf(dialog), 1);
      unlockScroll();
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [open]);

  if (!open) return null;
  return (
    <div
      className={`fixed inset-0 flex items-center justify-center sm:p-4 ${priority ? "z-[110]" : "z-50"}`}
      style={stackLevel === undefined ? undefined : { zIndex: stackLevel }}
    >
      {dismissible ? (
        <button
          type="button"
          aria-label="Fechar modal"
          tabIndex={-1}
          className="absolute inset-0 cursor-default bg-black/60"
          onClick={() => onCloseRef.current()}
        />
      ) : (
        <div aria-hidden="true" className="pointer-events-none absolute inset-0 bg-black/60" />
      )}
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-label={ariaLabel}
        tabIndex={-1}
        className={twMerge(
          "relative flex max-h-[90vh] w-full max-w-[42rem] flex-col overflow-hidden rounded-2xl border border-border-subtle bg-card shadow-2xl outline-none",
          className,
        )}
      >
        {children}
      </div>
    </div>
  );
}

export function ModalCloseButton({ onClose, className }: { onClose: () => void; className?: string }) {
  return (
    <button
      type="button"
      aria-label="Fechar"
      onClick={onClose}
      className={twMerge("rounded-md p-1 text-content-tertiary transition-colors hover:text-content", className)}
    >
      <X size={18} strokeWidth={2} />
    </button>
  );
}
