// The top bar's search field and its recent-searches pop-up. Typing changes only the
// field; Enter or a recent entry submits.
import { History, Search } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { getCompanySlug } from "../data/install-profile";
import { useI18n } from "../i18n/i18n-provider";
import { useRecentSearches } from "./filters/use-recent-searches";

/** Focus leaving the field closes the pop-up after this delay, unless it stayed in the form. */
export const POPUP_CLOSE_DELAY_MS = 120;

export interface SearchFieldProps {
  value: string;
  onChange: (text: string) => void;
  onSubmit: (text: string) => void;
  /** The compact plate button inside the field's right end (narrow layout), when available. */
  inlineAction?: ReactNode;
  className?: string;
}

export function SearchField({ value, onChange, onSubmit, inlineAction, className }: SearchFieldProps) {
  const { t } = useI18n();
  const recent = useRecentSearches(getCompanySlug());
  const [open, setOpen] = useState(false);
  const formRef = useRef<HTMLFormElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
  }, []);

  const submit = (text: string) => {
    if (text.trim() !== "") recent.add(text);
    onSubmit(text);
    setOpen(false);
  };

  const onFormSubmit = (event: FormEvent) => {
    event.preventDefault();
    submit(value);
  };

  const onBlur = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => {
      closeTimer.current = null;
      if (!formRef.current?.contains(document.activeElement)) setOpen(false);
    }, POPUP_CLOSE_DELAY_MS);
  };

  return (
    <form ref={formRef} role="search" onSubmit={onFormSubmit} className={`relative ${className ?? ""}`} data-top-search="">
      <Search size={16} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-content-tertiary" aria-hidden />
      <input
        type="search"
        value={value}
        placeholder={t("topBar.searchPlaceholder")}
        aria-label={t("topBar.searchPlaceholder")}
        onChange={(event) => onChange(event.target.value)}
        onFocus={() => setOpen(true)}
        onBlur={onBlur}
        className={`h-9 w-full rounded-lg border border-border bg-input pl-9 text-sm text-content outline-none focus:border-cta ${inlineAction ? "pr-24" : "pr-3"}`}
      />
      {inlineAction ? <div className="absolute right-1 top-1/2 -translate-y-1/2">{inlineAction}</div> : null}
      {open ? (
        <div
          // Pressing inside the pop-up keeps the focus in the field.
          onMouseDown={(event) => event.preventDefault()}
          className="absolute left-0 right-0 top-full z-40 mt-1 overflow-hidden rounded-lg border border-border-subtle bg-surface-elevated shadow-lg"
          data-recent-popup=""
        >
          <div className="flex items-center justify-between border-b border-border-subtle px-3 py-2 text-xs font-semibold uppercase text-content-tertiary">
            <span>{t("topBar.recentSearches")}</span>
            {recent.entries.length > 0 ? (
              <button type="button" onClick={recent.clear} className="rounded px-1 normal-case text-cta hover:underline">
                Limpar
              </button>
            ) : null}
          </div>
          {recent.entries.length === 0 ? (
            <p className="px-3 py-3 text-sm text-content-tertiary">{t("topBar.noRecentSearches")}</p>
          ) : (
            <ul className="max-h-[11rem] overflow-y-auto py-1">
              {recent.entries.map((entry) => (
                <li key={entry}>
                  <button
                    type="button"
                    data-recent=""
                    onClick={() => {
                      onChange(entry);
                      submit(entry);
                    }}
                    className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm text-content hover:bg-surface-hover"
                  >
                    <History size={14} className="shrink-0 text-content-tertiary" aria-hidden />
                    <span className="truncate">{entry}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      ) : null}
    </form>
  );
}
