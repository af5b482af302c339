// The login session of this installation: the user the server returned, kept in local
// storage per company until logout, and the login dialog's open and blocking state.
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { useToast } from "../components/toast-provider";
import { getCompanySlug } from "../data/install-profile";
import { readStored, removeStored, writeStored } from "../host/local-storage";
import { useI18n } from "../i18n/i18n-provider";
import { authStorageKey, parseStoredUser, requestLogin, requestRegister, type UserRecord } from "./auth-api";

export interface AuthState {
  user: UserRecord | null;
  isAuthenticated: boolean;
  forceLoginRequired: boolean;
  isLoginModalOpen: boolean;
  isLoginModalBlocking: boolean;
  openLoginModal: () => void;
  closeLoginModal: () => void;
  setForceLoginRequired: (required: boolean) => void;
  login: (email: string, senha: string) => Promise<void>;
  register: (nome: string, email: string, senha: string, telefone: string, setor: string) => Promise<void>;
  logout: () => void;
}

const AuthContext = createContext<AuthState | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const { showToast } = useToast();
  const { t } = useI18n();
  const slug = getCompanySlug();
  const [user, setUser] = useState<UserRecord | null>(() => parseStoredUser(readStored(authStorageKey(slug))));
  const [forceLoginRequired, setForceLoginRequired] = useState(false);
  const [isLoginModalOpen, setLoginModalOpen] = useState(false);
  const isLoginModalBlocking = forceLoginRequired && user === null;
  // Read by callbacks that must see the latest state without being recreated.
  const blockingRef = useRef(isLoginModalBlocking);
  blockingRef.current = isLoginModalBlocking;
  const forceRef = useRef(forceLoginRequired);
  forceRef.current = forceLoginRequired;

  const openLoginModal = useCallback(() => setLoginModalOpen(true), []);
  const closeLoginModal = useCallback(() => {
    if (!blockingRef.current) setLoginModalOpen(false);
  }, []);

  const signedIn = useCallback(
    (record: UserRecord, toastKey: "auth.successLogin" | "auth.successRegister") => {
      writeStored(authStorageKey(slug), JSON.stringify(record));
      blockingRef.current = false;
      setUser(record);
      setLoginModalOpen(false);
      showToast(t(toastKey));
    },
    [slug, showToast, t],
  );

  const login = useCallback(
    async (email: string, senha: string) => {
      signedIn(await requestLogin(slug, { email, senha }), "auth.successLogin");
    },
    [slug, signedIn],
  );

  const register = useCallback(
    async (nome: string, email: string, senha: string, telefone: string, setor: string) => {
      signedIn(await requestRegister(slug, { nome, email, senha, telefone, setor }), "auth.successRegister");
    },
    [slug, signedIn],
  );

  const logout = useCallback(() => {
    setUser(null);
    removeStored(authStorageKey(slug));
    showToast(t("auth.successLogout"));
    setLoginModalOpen(forceRef.current);
  }, [slug, showToast, t]);

  const value = useMemo<AuthState>(
    () => ({
      user,
      isAuthenticated: user !== null,
      forceLoginRequired,
      isLoginModalOpen,
      isLoginModalBlocking,
      openLoginModal,
      closeLoginModal,
      setForceLoginRequired,
      login,
      register,
      logout,
    }),
    [user, forceLoginRequired, isLoginModalOpen, isLoginModalBlocking, openLoginModal, closeLoginModal, login, register, logout],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  const state = useContext(AuthContext);
  if (!state) throw new Error("useAuth deve ser usado dentro de AuthProvider");
  return state;
}
