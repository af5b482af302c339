import { Moon, Sun } from "lucide-react";
import { useI18n } from "../i18n/i18n-provider";
import { useTheme } from "./theme-provider";

export function ThemeToggle() {
  const { theme, toggleTheme } = useTheme();
  const { t } = useI18n();
  const dark = theme === "dark";
  return (
    <button
      type="button"
      onClick={toggleTheme}
      title={t(dark ? "topBar.lightMode" : "topBar.darkMode")}
      aria-label={t(dark ? "topBar.enableLightMode" : "topBar.enableDarkMode")}
      data-theme-toggle=""
      className="rounded-md p-2 text-content-secondary transition-colors hover:bg-surface-hover hover:text-content"
    >
      {dark ? <Sun size={18} /> : <Moon size={18} />}
    </button>
  );
}
