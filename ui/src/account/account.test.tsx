import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CompanyRecord } from "../records/company";

// The relay: each login or registration answers what the test queued.
const hostInvoke = vi.fn();
vi.mock("../host/invoke", async (original) => ({
  ...(await original<typeof import("../host/invoke")>()),
  invoke: (command: string, args: unknown) => hostInvoke(command, args),
  isDesktop: () => true,
}));
vi.mock("../data/install-profile", () => ({ getCompanySlug: () => "serrazul", getCompanyDisplayName: () => "Serra Azul" }));
let company: CompanyRecord | null = null;
vi.mock("../data/app-data-provider", () => ({ useAppData: () => ({ company }) }));
let online = true;
vi.mock("../data/network-provider", () => ({ useNetwork: () => ({ isOnline: online, isChecking: false }) }));

const { ThemeProvider } = await import("../components/theme-provider");
const { ToastProvider } = await import("../components/toast-provider");
const { I18nProvider } = await import("../i18n/i18n-provider");
const { AuthProvider, useAuth } = await import("./auth-provider");
const { LoginDialog } = await import("./login-dialog");
const { LoginRequirementWatcher } = await import("./login-requirement-watcher");
const { MENU_CLOSE_DELAY_MS, UserButton } = await import("./user-button");

const SESSION_KEY = "zelvo-desktop-auth-serrazul";

// Answers of the relay, in order; other host commands (brand assets) find nothing.
let relayAnswers: (() => Promise<unknown>)[] = [];
function answer(status: number, body: unknown) {
  relayAnswers.push(async () => ({ status, body: typeof body === "string" ? body : JSON.stringify(body) }));
}
const relayCalls = () => hostInvoke.mock.calls.filter(([command]) => command === "http_request");

function Blocking() {
  const { isLoginModalBlocking, forceLoginRequired } = useAuth();
  return <output data-testid="state">{`${forceLoginRequired}:${isLoginModalBlocking}`}</output>;
}

function renderAccount() {
  return render(tree());
}

function tree() {
  return (
    <ThemeProvider>
      <I18nProvider>
        <ToastProvider>
          <AuthProvider>
            <LoginRequirementWatcher />
            <UserButton />
            <Blocking />
            <LoginDialog />
          </AuthProvider>
        </ToastProvider>
      </I18nProvider>
    </ThemeProvider>
  );
}

const dialog = () => screen.queryByRole("dialog", { name: "Autenticação de usuário" });
const emailInput = () => screen.getByLabelText("E-mail") as HTMLInputElement;
const passwordInput = () => screen.getByLabelText("Senha") as HTMLInputElement;

function fillLogin(email: string, password: string) {
  fireEvent.change(emailInput(), { target: { value: email } });
  fireEvent.change(passwordInput(), { target: { value: password } });
}

beforeEach(() => {
  localStorage.clear();
  company = { id: 102, nome: "Serra Azul" };
  online = true;
  relayAnswers = [];
  hostInvoke.mockImplementation(async (command: string) => {
    if (command !== "http_request") throw "indisponível";
    const next = relayAnswers.shift();
    if (!next) throw "sem resposta";
    return next();
  });
});
afterEach(() => {
  cleanup();
  hostInvoke.mockReset();
  vi.useRealTimers();
});

describe("the login requirement", () => {
  it("blocks until a login succeeds when ForceLogin is \"S\", then closes with the notice", async () => {
    company = { id: 102, ForceLogin: "S" };
    renderAccount();
    expect(dialog()).toBeTruthy();
    expect(screen.getByTestId("state").textContent).toBe("true:true");
    expect(screen.queryByRole("button", { name: "Fechar" })).toBeNull();
    expect(screen.getByText("Faça login ou cadastre-se para continuar")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(dialog()).toBeTruthy();

    answer(200, { user: { nome: "ana", email: "a@b.c" } });
    fillLogin("  a@b.c ", "segredo");
    fireEvent.click(screen.getByRole("button", { name: "Entrar" }));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(screen.getByText("Login realizado com sucesso!")).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(SESSION_KEY)!)).toEqual({ nome: "ana", email: "a@b.c" });
    expect(JSON.parse(relayCalls()[0][1].body)).toEqual({ email: "a@b.c", senha: "segredo" });
    expect(screen.getByTestId("state").textContent).toBe("true:false");
  });

  it("reopens the blocking dialog at logout", async () => {
    company = { id: 102, ForceLogin: "S" };
    localStorage.setItem(SESSION_KEY, '{"nome":"Ana"}');
    renderAccount();
    expect(dialog()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Abrir minha conta" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Sair" }));
    expect(screen.getByText("Logout realizado com sucesso!")).toBeTruthy();
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
    expect(dialog()).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Fechar" })).toBeNull();
  });

  it.each([
    ["lower-case s", "s"],
    ["absent", undefined],
    ["N", "N"],
  ])("leaves login optional when ForceLogin is %s", (_what, value) => {
    company = { id: 103, ForceLogin: value };
    renderAccount();
    expect(dialog()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    expect(dialog()).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(dialog()).toBeNull();
  });

  it("makes an open dialog dismissible when a new company record drops the requirement", () => {
    company = { id: 102, ForceLogin: "S" };
    const view = renderAccount();
    expect(screen.queryByRole("button", { name: "Fechar" })).toBeNull();
    company = { id: 102, ForceLogin: null };
    view.rerender(tree());
    expect(screen.getByTestId("state").textContent).toBe("false:false");
    expect(screen.getByRole("button", { name: "Fechar" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(dialog()).toBeNull();
  });
});

describe("the login form", () => {
  it.each([
    { what: "401", status: 401, body: { message: "x" }, shown: "E-mail ou senha inválidos." },
    { what: "403", status: 403, body: { message: "Token inválido ou inativo." }, shown: "Token inválido ou inativo." },
    { what: "400 with a message", status: 400, body: { message: "E-mail malformado" }, shown: "E-mail malformado" },
    { what: "400 without a body", status: 400, body: "", shown: "Verifique os dados informados." },
    { what: "200 without user", status: 200, body: { ok: true }, shown: "Resposta de autenticação inválida." },
    { what: "503 without a body", status: 503, body: "", shown: "Não foi possível concluir a operação. Tente novamente." },
  ])("shows the message for $what and keeps what was typed", async ({ status, body, shown }) => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    answer(status, body);
    fillLogin("a@b.c", "pw");
    fireEvent.click(screen.getByRole("button", { name: "Entrar" }));
    expect((await screen.findByTestId("auth-error")).textContent).toBe(shown);
    expect(emailInput().value).toBe("a@b.c");
    expect(passwordInput().value).toBe("pw");
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
  });

  it("maps a relay failure to the generic message", async () => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    relayAnswers.push(() => Promise.reject("Couldn't connect to server"));
    fillLogin("a@b.c", "pw");
    fireEvent.click(screen.getByRole("button", { name: "Entrar" }));
    expect((await screen.findByTestId("auth-error")).textContent).toBe("Não foi possível concluir a operação. Tente novamente.");
  });

  it.each([
    ["an e-mail of blanks", "   ", "pw"],
    ["no password", "a@b.c", ""],
  ])("refuses %s without a request", (_what, email, password) => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    fillLogin(email, password);
    fireEvent.submit(screen.getByTestId("login-form"));
    expect(screen.getByTestId("auth-error").textContent).toBe("Preencha todos os campos obrigatórios.");
    expect(relayCalls()).toHaveLength(0);
  });

  it("disables the form and shows the running label while the request runs", async () => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    let finish: (value: unknown) => void = () => {};
    relayAnswers.push(() => new Promise((resolve) => (finish = resolve)));
    fillLogin("a@b.c", "pw");
    fireEvent.click(screen.getByRole("button", { name: "Entrar" }));
    expect(await screen.findByText("Entrando...")).toBeTruthy();
    expect(emailInput().disabled).toBe(true);
    expect(passwordInput().disabled).toBe(true);
    await act(async () => finish({ status: 401, body: "" }));
    expect(emailInput().disabled).toBe(false);
  });

  it("toggles the password's visibility", () => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    expect(passwordInput().type).toBe("password");
    fireEvent.click(screen.getByRole("button", { name: "Mostrar senha" }));
    expect(passwordInput().type).toBe("text");
    fireEvent.click(screen.getByRole("button", { name: "Ocultar senha" }));
    expect(passwordInput().type).toBe("password");
  });

  it("starts afresh on the login tab after closing", () => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    fireEvent.click(screen.getByRole("tab", { name: "Cadastro" }));
    fireEvent.change(screen.getByLabelText("Nome completo"), { target: { value: "Ana" } });
    fireEvent.submit(screen.getByTestId("register-form"));
    expect(screen.getByTestId("auth-error")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Fechar" }));
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    expect(screen.getByRole("tab", { name: "Entrar" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.queryByTestId("auth-error")).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "Cadastro" }));
    expect((screen.getByLabelText("Nome completo") as HTMLInputElement).value).toBe("");
  });
});

describe("the registration form", () => {
  const fillRegister = (values: Record<string, string>) => {
    for (const [label, value] of Object.entries(values)) fireEvent.change(screen.getByLabelText(label), { target: { value } });
  };
  const complete = { "Nome completo": " Ana ", "E-mail": "a@b.c ", Senha: " pw", "Telefone / celular": " 119 ", Setor: " Mecânico " };

  it("sends the trimmed values and the password as typed", async () => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    fireEvent.click(screen.getByRole("tab", { name: "Cadastro" }));
    answer(201, { user: { nome: "Ana" } });
    fillRegister(complete);
    fireEvent.click(screen.getByRole("button", { name: "Cadastrar" }));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(screen.getByText("Cadastro realizado com sucesso!")).toBeTruthy();
    expect(JSON.parse(relayCalls()[0][1].body)).toEqual({ nome: "Ana", email: "a@b.c", senha: " pw", telefone: "119", setor: "Mecânico" });
  });

  it.each([
    ["409", 409, "", "Este e-mail já está cadastrado."],
    ["400 with a message", 400, { message: "Telefone inválido" }, "Telefone inválido"],
  ])("shows the message for %s", async (_what, status, body, shown) => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    fireEvent.click(screen.getByRole("tab", { name: "Cadastro" }));
    answer(status, body);
    fillRegister(complete);
    fireEvent.click(screen.getByRole("button", { name: "Cadastrar" }));
    expect((await screen.findByTestId("auth-error")).textContent).toBe(shown);
  });

  it("refuses a sector of blanks without a request", () => {
    renderAccount();
    fireEvent.click(screen.getByRole("button", { name: "Fazer login no Zelvonet" }));
    fireEvent.click(screen.getByRole("tab", { name: "Cadastro" }));
    fillRegister({ ...complete, Setor: "  " });
    fireEvent.submit(screen.getByTestId("register-form"));
    expect(screen.getByTestId("auth-error").textContent).toBe("Preencha todos os campos obrigatórios.");
    expect(relayCalls()).toHaveLength(0);
  });
});

describe("the user button", () => {
  it.each([
    ['{"nome":"  joão"}', "J"],
    ['{"nome":""}', "?"],
  ])("shows the initial of %s as %s", (stored, initial) => {
    localStorage.setItem(SESSION_KEY, stored);
    renderAccount();
    expect(screen.getByRole("button", { name: "Abrir minha conta" }).textContent).toBe(initial);
  });

  it("treats a garbage session as nobody", () => {
    localStorage.setItem(SESSION_KEY, "{garbage");
    renderAccount();
    expect(screen.getByRole("button", { name: "Fazer login no Zelvonet" })).toBeTruthy();
  });

  it("is absent while offline", () => {
    online = false;
    localStorage.setItem(SESSION_KEY, '{"nome":"Ana"}');
    renderAccount();
    expect(screen.queryByRole("button", { name: "Abrir minha conta" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Fazer login no Zelvonet" })).toBeNull();
  });

  it("toggles its menu and closes it shortly after the focus leaves, unless it moved inside", () => {
    vi.useFakeTimers();
    localStorage.setItem(SESSION_KEY, '{"nome":"Ana"}');
    renderAccount();
    const button = screen.getByRole("button", { name: "Abrir minha conta" });
    expect(button.getAttribute("aria-haspopup")).toBe("menu");
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    const menu = screen.getByRole("menu", { name: "Menu da conta" });

    button.focus();
    const item = within(menu).getByRole("menuitem");
    item.focus(); // focus moves inside: the menu stays
    act(() => vi.advanceTimersByTime(MENU_CLOSE_DELAY_MS + 10));
    expect(screen.queryByRole("menu")).toBeTruthy();

    act(() => item.blur());
    act(() => vi.advanceTimersByTime(MENU_CLOSE_DELAY_MS - 20));
    expect(screen.queryByRole("menu")).toBeTruthy();
    act(() => vi.advanceTimersByTime(40));
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.click(button);
    fireEvent.click(button);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

it("useAuth outside its provider fails with its fixed message", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Probe() {
    useAuth();
    return null;
  }
  expect(() => render(<Probe />)).toThrow("useAuth deve ser usado dentro de AuthProvider");
});
