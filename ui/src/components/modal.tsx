import { X } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";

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
}

/** The one dialog every screen shares. */
export function Modal({ open, onClose, children, className = "", ariaLabel, dismissible = true, priority = false }: ModalProps) {
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!open) return undefined;
    const previous = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = previous;
    };
  }, [open]);

  useEffect(() => {
    if (!open || !dismissible) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onCloseRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [open, dismissible]);

  if (!open) return null;
  return (
    <div className={`fixed inset-0 flex items-center justify-center sm:p-4 ${priority ? "z-[110]" : "z-50"}`}>
      {dismissible ? (
        <button
          type="button"
          aria-label="Fechar modal"
          className="absolute inset-0 cursor-default bg-black/60"
          onClick={() => onCloseRef.current()}
        />
      ) : (
        <div aria-hidden="true" className="pointer-events-none absolute inset-0 bg-black/60" />
      )}
      <div
        role="dialog"
        aria-modal="true"
        aria-label={ariaLabel}
        className={`relative flex max-h-[90vh] w-full max-w-[42rem] flex-col overflow-hidden rounded-2xl border border-border-subtle bg-card shadow-2xl ${className}`}
      >
        {children}
      </div>
    </div>
  );
}

export function ModalCloseButton({ onClose, className = "" }: { onClose: () => void; className?: string }) {
  return (
    <button
      type="button"
      aria-label="Fechar"
      onClick={onClose}
      className={`rounded-md p-1 text-content-tertiary transition-colors hover:text-content ${className}`}
    >
      <X size={18} strokeWidth={2} />
    </button>
  );
}
