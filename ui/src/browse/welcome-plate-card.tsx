// The welcome overlay's plate card: a lookup that, when it finds the vehicle, applies it
// at once. A failure keeps the overlay open; its text waits in the lookup for the dialog.
import { Car, Loader2 } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useI18n } from "../i18n/i18n-provider";
import type { PlateLookup } from "../shell/plate/use-plate-lookup";
import { WELCOME_CARD_CLASS } from "./welcome-overlay";

export function WelcomePlateCard({ lookup, onApplied }: { lookup: PlateLookup; onApplied: () => void }) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const found = await lookup.lookUp(text.trim());
    if (found.ok && lookup.apply(found.vehicle, found.filters)) onApplied();
  };
  return (
    <form className={WELCOME_CARD_CLASS} onSubmit={(event) => void submit(event)} data-welcome-plate="">
      <div className="flex items-center gap-2 text-cta">
        <Car size={20} />
        <h2 className="font-semibold text-content">{t("welcome.plateTitle")}</h2>
      </div>
      <p className="text-xs text-content-secondary">{t("welcome.plateHint")}</p>
      <input
        value={text}
        onChange={(event) => setText(event.target.value.toUpperCase())}
        placeholder={t("topBar.platePlaceholder")}
        aria-label={t("topBar.platePlaceholder")}
        autoComplete="off"
        spellCheck={false}
        className="h-10 rounded-lg border border-border bg-input px-3 text-sm text-content outline-none focus:border-cta"
      />
      <button
        type="submit"
        disabled={text.trim() === "" || lookup.loading}
        className="flex h-10 items-center justify-center gap-2 rounded-lg bg-cta text-sm font-semibold text-white transition-opacity disabled:opacity-50"
      >
        {lookup.loading ? <Loader2 size={16} className="animate-spin" /> : null}
        {t("welcome.plateAction")}
      </button>
    </form>
  );
}
