import { LANGUAGES, type Locale } from "./i18n";
import { useI18n } from "./i18n-provider";

function Flag({ locale }: { locale: Locale }) {
  return (
    <svg width="20" height="14" viewBox="0 0 20 14" aria-hidden="true" focusable="false">
      <defs>
        <clipPath id={`flag-clip-${locale}`}>
          <rect width="20" height="14" rx="1.5" ry="1.5" />
        </clipPath>
      </defs>
      <g clipPath={`url(#flag-clip-${locale})`}>
        {locale === "pt" && (
          <>
            <rect width="20" height="14" fill="#009B3A" />
            <polygon points="10,1.6 18.2,7 10,12.4 1.8,7" fill="#FEDF00" />
            <circle cx="10" cy="7" r="3.1" fill="#002776" />
          </>
        )}
        {locale === "es" && (
          <>
            <rect width="20" height="14" fill="#AA151B" />
            <rect y="3.5" width="20" height="7" fill="#F1BF00" />
          </>
        )}
        {locale === "en" && (
          <>
            <rect width="20" height="14" fill="#B22234" />
            <rect y="2" width="20" height="2" fill="#FFFFFF" />
            <rect y="6" width="20" height="2" fill="#FFFFFF" />
            <rect y="10" width="20" height="2" fill="#FFFFFF" />
            <rect width="9" height="8" fill="#3C3B6E" />
          </>
        )}
      </g>
    </svg>
  );
}

/** Three flag buttons, in the order of the languages table; hidden on small screens. */
export function LanguageSelector() {
  const { locale, setLocale } = useI18n();
  return (
    <div className="hidden items-center gap-1 sm:flex">
      {LANGUAGES.map((language) => {
        const chosen = language.code === locale;
        return (
          <button
            key={language.code}
            type="button"
            aria-label={language.name}
            title={language.name}
            aria-pressed={chosen}
            data-locale={language.code}
            onClick={() => setLocale(language.code)}
            className={`rounded p-1 transition ${chosen ? "opacity-100" : "opacity-45 grayscale hover:opacity-60"}`}
          >
            <Flag locale={language.code} />
          </button>
        );
      })}
    </div>
  );
}
