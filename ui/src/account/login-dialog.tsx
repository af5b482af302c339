// The login and registration dialog, rendered once beside the routes. While the company
// requires a login and nobody has one it cannot be dismissed and stacks above everything.
import { Eye, EyeOff, Loader2, Lock, Mail, Phone, User, Briefcase, type LucideIcon } from "lucide-react";
import { useEffect, useId, useState, type FormEvent, type InputHTMLAttributes } from "react";
import { Modal, ModalCloseButton } from "../components/modal";
import { useAppData } from "../data/app-data-provider";
import { logoForTheme } from "../data/brand";
import { CompanyLogo } from "../data/brand-presentation";
import { useTheme } from "../components/theme-provider";
import { useI18n } from "../i18n/i18n-provider";
import type { TranslationKey } from "../i18n/i18n";
import { authFailureText, type AuthFailureText } from "./auth-api";
import { useAuth } from "./auth-provider";

type Tab = "login" | "register";

const EMPTY_LOGIN = { email: "", senha: "" };
const EMPTY_REGISTER = { nome: "", email: "", senha: "", telefone: "", setor: "" };

interface FieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  icon: LucideIcon;
  password?: boolean;
}

function Field({ label, icon: Icon, password = false, type, ...input }: FieldProps) {
  const { t } = useI18n();
  const id = useId();
  const [shown, setShown] = useState(false);
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs font-semibold text-content-secondary">
        {label}
      </label>
      <div className="relative">
        <Icon size={16} aria-hidden="true" className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-content-tertiary" />
        <input
          id={id}
          type={password ? (shown ? "text" : "password") : type}
          className={`w-full rounded-lg border border-border bg-page py-2 pl-9 text-sm text-content outline-none focus:border-cta disabled:opacity-60 ${password ? "pr-10" : "pr-3"}`}
          {...input}
        />
        {password ? (
          <button
            type="button"
            onClick={() => setShown((value) => !value)}
            disabled={input.disabled}
            aria-label={t(shown ? "auth.hidePassword" : "auth.showPassword")}
            title={t(shown ? "auth.hidePassword" : "auth.showPassword")}
            className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-1 text-content-tertiary hover:text-content disabled:opacity-60"
          >
            {shown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
          </button>
        ) : null}
      </div>
    </div>
  );
}

function SubmitButton({ running, label, runningLabel }: { running: boolean; label: string; runningLabel: string }) {
  return (
    <button
      type="submit"
      disabled={running}
      className="mt-1 flex w-full items-center justify-center gap-2 rounded-lg bg-cta px-4 py-2 text-sm font-semibold text-white disabled:opacity-70"
    >
      {running ? <Loader2 size={16} className="animate-spin" aria-hidden="true" /> : null}
      {running ? runningLabel : label}
    </button>
  );
}

export function LoginDialog() {
  const { isLoginModalOpen, isLoginModalBlocking, closeLoginModal, login, register } = useAuth();
  const { company } = useAppData();
  const { theme } = useTheme();
  const { t } = useI18n();
  const [tab, setTab] = useState<Tab>("login");
  const [loginForm, setLoginForm] = useState(EMPTY_LOGIN);
  const [registerForm, setRegisterForm] = useState(EMPTY_REGISTER);
  const [error, setError] = useState<AuthFailureText | null>(null);
  const [running, setRunning] = useState(false);

  // Every closing starts the next opening afresh.
  useEffect(() => {
    if (isLoginModalOpen) return;
    setTab("login");
    setLoginForm(EMPTY_LOGIN);
    setRegisterForm(EMPTY_REGISTER);
    setError(null);
    setRunning(false);
  }, [isLoginModalOpen]);

  const changeTab = (next: Tab) => {
    setTab(next);
    setError(null);
  };

  const run = async (action: () => Promise<void>) => {
    setRunning(true);
    try {
      await action();
    } catch (failure) {
      setError(authFailureText(failure));
    } finally {
      setRunning(false);
    }
  };

  const submitLogin = (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    const email = loginForm.email.trim();
    if (!email || !loginForm.senha) {
      setError({ key: "auth.errorMissingFields" });
      return;
    }
    void run(() => login(email, loginForm.senha));
  };

  const submitRegister = (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    const nome = registerForm.nome.trim();
    const email = registerForm.email.trim();
    const telefone = registerForm.telefone.trim();
    const setor = registerForm.setor.trim();
    if (!nome || !email || !telefone || !setor || !registerForm.senha) {
      setError({ key: "auth.errorMissingFields" });
      return;
    }
    void run(() => register(nome, email, registerForm.senha, telefone, setor));
  };

  const subtitle: TranslationKey = isLoginModalBlocking
    ? "auth.forceLoginSubtitle"
    : tab === "login"
      ? "auth.loginSubtitle"
      : "auth.registerSubtitle";
  const errorBox = error ? (
    <p role="alert" className="rounded-lg border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-700" data-testid="auth-error">
      {"key" in error ? t(error.key) : error.text}
    </p>
  ) : null;
  const tabClass = (active: boolean) =>
    `flex-1 rounded-md px-3 py-1.5 text-sm font-semibold transition-colors ${active ? "bg-card text-content shadow-sm" : "text-content-secondary"}`;

  return (
    <Modal
      open={isLoginModalOpen}
      onClose={closeLoginModal}
      ariaLabel={t("auth.modalAria")}
      dismissible={!isLoginModalBlocking}
      priority={isLoginModalBlocking}
      className="max-w-[400px]"
    >
      <div className="relative flex flex-col items-center gap-2 bg-cta/10 px-6 pb-4 pt-6 text-center">
        {!isLoginModalBlocking ? (
          <div className="absolute right-3 top-3">
            <ModalCloseButton onClose={closeLoginModal} />
          </div>
        ) : null}
        {company && logoForTheme(company, theme) ? (
          <div className="h-8 max-w-[160px]">
            <CompanyLogo company={company} showLink={false} className="h-8 max-w-[160px]" />
          </div>
        ) : null}
        <h2 className="text-lg font-bold text-content">{t(tab === "login" ? "auth.modalTitleLogin" : "auth.modalTitleRegister")}</h2>
        <p className="text-sm text-content-secondary">{t(subtitle)}</p>
        <div role="tablist" aria-label={t("auth.modalAria")} className="mt-2 flex w-full gap-1 rounded-lg bg-page p-1">
          <button type="button" role="tab" aria-selected={tab === "login"} className={tabClass(tab === "login")} onClick={() => changeTab("login")}>
            {t("auth.tabLogin")}
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={tab === "register"}
            className={tabClass(tab === "register")}
            onClick={() => changeTab("register")}
          >
            {t("auth.tabRegister")}
          </button>
        </div>
      </div>
      <div className="max-h-[min(58vh,480px)] overflow-y-auto px-6 py-4">
        {tab === "login" ? (
          <form onSubmit={submitLogin} className="flex flex-col gap-3" data-testid="login-form">
            <Field
              label={t("auth.email")}
              icon={Mail}
              type="email"
              autoComplete="email"
              placeholder={t("auth.emailPlaceholder")}
              value={loginForm.email}
              disabled={running}
              onChange={(event) => setLoginForm({ ...loginForm, email: event.target.value })}
            />
            <Field
              label={t("auth.password")}
              icon={Lock}
              password
              autoComplete="current-password"
              placeholder={t("auth.passwordPlaceholder")}
              value={loginForm.senha}
              disabled={running}
              onChange={(event) => setLoginForm({ ...loginForm, senha: event.target.value })}
            />
            {errorBox}
            <SubmitButton running={running} label={t("auth.submitLogin")} runningLabel={t("auth.loggingIn")} />
          </form>
        ) : (
          <form onSubmit={submitRegister} className="flex flex-col gap-3" data-testid="register-form">
            <Field
              label={t("auth.name")}
              icon={User}
              autoComplete="name"
              placeholder={t("auth.namePlaceholder")}
              value={registerForm.nome}
              disabled={running}
              onChange={(event) => setRegisterForm({ ...registerForm, nome: event.target.value })}
            />
            <Field
              label={t("auth.email")}
              icon={Mail}
              type="email"
              autoComplete="email"
              placeholder={t("auth.emailPlaceholder")}
              value={registerForm.email}
              disabled={running}
              onChange={(event) => setRegisterForm({ ...registerForm, email: event.target.value })}
            />
            <Field
              label={t("auth.password")}
              icon={Lock}
              password
              autoComplete="new-password"
              placeholder={t("auth.passwordPlaceholder")}
              value={registerForm.senha}
              disabled={running}
              onChange={(event) => setRegisterForm({ ...registerForm, senha: event.target.value })}
            />
            <div className="grid grid-cols-1 gap-3 min-[640px]:grid-cols-2">
              <Field
                label={t("auth.phone")}
                icon={Phone}
                type="tel"
                autoComplete="tel"
                placeholder={t("auth.phonePlaceholder")}
                value={registerForm.telefone}
                disabled={running}
                onChange={(event) => setRegisterForm({ ...registerForm, telefone: event.target.value })}
              />
              <Field
                label={t("auth.sector")}
                icon={Briefcase}
                placeholder={t("auth.sectorPlaceholder")}
                value={registerForm.setor}
                disabled={running}
                onChange={(event) => setRegisterForm({ ...registerForm, setor: event.target.value })}
              />
            </div>
            {errorBox}
            <SubmitButton running={running} label={t("auth.submitRegister")} runningLabel={t("auth.registering")} />
          </form>
        )}
      </div>
    </Modal>
  );
}
