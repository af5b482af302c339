// The top bar's account control: a login button for nobody, else the user's initial in the
// company colour opening a one-item menu (logout). Absent while offline.
import { LogOut, User } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNetwork } from "../data/network-provider";
import { useI18n } from "../i18n/i18n-provider";
import { userInitial } from "./auth-api";
import { useAuth } from "./auth-provider";

export const MENU_CLOSE_DELAY_MS = 120;

export function UserButton() {
  const { isOnline } = useNetwork();
  const { user, isAuthenticated, openLoginModal, logout } = useAuth();
  const { t } = useI18n();
  const [menuOpen, setMenuOpen] = useState(false);
  const areaRef = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelClose = () => {
    if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };
  useEffect(() => cancelClose, []);
  useEffect(() => {
    if (!isAuthenticated) setMenuOpen(false);
  }, [isAuthenticated]);

  if (!isOnline) return null;

  if (!isAuthenticated) {
    return (
      <button
        type="button"
        onClick={openLoginModal}
        aria-label={t("topBar.openLogin")}
        title={t("topBar.openLogin")}
        className="flex items-center gap-1.5 rounded-lg border border-border px-2.5 py-1.5 text-sm font-medium text-content transition-colors hover:bg-page"
        data-testid="user-login-button"
      >
        <User size={16} aria-hidden="true" />
        <span className="hidden md:inline">{t("topBar.login")}</span>
      </button>
    );
  }

  // Focus leaving the button's area closes the menu a moment later, unless it went inside.
  const onBlur = () => {
    cancelClose();
    closeTimer.current = setTimeout(() => {
      closeTimer.current = null;
      if (!areaRef.current?.contains(document.activeElement)) setMenuOpen(false);
    }, MENU_CLOSE_DELAY_MS);
  };

  return (
    <div ref={areaRef} className="relative" onBlur={onBlur} onFocus={cancelClose}>
      <button
        type="button"
        onClick={() => setMenuOpen((open) => !open)}
        aria-label={t("auth.openAccount")}
        title={t("auth.openAccount")}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        className="flex h-8 w-8 items-center justify-center rounded-full bg-cta text-sm font-semibold text-white shadow-sm"
        data-testid="user-account-button"
      >
        {userInitial(user)}
      </button>
      {menuOpen ? (
        <div
          role="menu"
          aria-label={t("auth.userMenu")}
          className="absolute right-0 top-full z-40 mt-2 min-w-[10rem] overflow-hidden rounded-lg border border-border-subtle bg-card py-1 shadow-lg"
        >
          <button
            type="button"
            role="menuitem"
            // Pressing must not move the focus away first, or the menu would close under the press.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => {
              setMenuOpen(false);
              logout();
            }}
            className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm text-content hover:bg-page"
          >
            <LogOut size={16} aria-hidden="true" />
            {t("auth.logout")}
          </button>
        </div>
      ) : null}
    </div>
  );
}
