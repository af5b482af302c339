import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import {
  formatNumber as formatNumberIn,
  languageInfo,
  readStoredLocale,
  storeLocale,
  translate,
  type Locale,
  type TranslationKey,
  type TranslationValues,
} from "./i18n";

export interface I18nState {
  locale: Locale;
  setLocale: (locale: Locale) => void;
  t: (key: TranslationKey, values?: TranslationValues) => string;
  formatNumber: (value: number) => string;
}

const I18nContext = createContext<I18nState | null>(null);

export function I18nProvider({ children }: { children: ReactNode }) {
  const [locale, setLocaleState] = useState<Locale>(() => readStoredLocale());

  useEffect(() => {
    document.documentElement.lang = languageInfo(locale).documentLanguage;
  }, [locale]);

  const setLocale = useCallback((next: Locale) => {
    storeLocale(next);
    setLocaleState(next);
  }, []);

  const value = useMemo<I18nState>(
    () => ({
      locale,
      setLocale,
      t: (key, values) => translate(locale, key, values),
      formatNumber: (number) => formatNumberIn(locale, number),
    }),
    [locale, setLocale],
  );
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nState {
  const state = useContext(I18nContext);
  if (!state) throw new Error("useI18n deve ser usado dentro de I18nProvider");
  return state;
}
