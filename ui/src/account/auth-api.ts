// The catalogue server's login and registration, relayed like every other request, and the
// reading of their answers.
import { buildSettings } from "../build-settings";
import { fetchWithTimeout } from "../data/fetch-with-timeout";
import { buildApiUrl } from "../data/server-client";
import type { TranslationKey } from "../i18n/i18n";

export const AUTH_TIMEOUT_MS = 20000;
export const INVALID_AUTH_ANSWER = "Resposta de autenticação inválida.";

export type UserRecord = Record<string, unknown>;

/** A completed request that gave no user: its status and, when the server said one, its message. */
export class AuthApiError extends Error {
  readonly status: number;
  readonly serverMessage: string | null;
  constructor(status: number, serverMessage: string | null, message?: string) {
    super(message ?? serverMessage ?? `Erro de autenticação (${status})`);
    this.name = "AuthApiError";
    this.status = status;
    this.serverMessage = serverMessage;
  }
}

export interface LoginBody {
  email: string;
  senha: string;
}

export interface RegisterBody extends LoginBody {
  nome: string;
  telefone: string;
  setor: string;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function parseBody(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** The user of an answer, or the AuthApiError it stands for. */
export function readAuthAnswer(status: number, text: string): UserRecord {
  const body = parseBody(text);
  if (status < 200 || status > 299) {
    let serverMessage: string | null = null;
    if (isObject(body) && !("user" in body)) {
      const said = body.message ?? body.error;
      if (typeof said === "string" && said !== "") serverMessage = said;
    }
    throw new AuthApiError(status, serverMessage);
  }
  const user = isObject(body) ? body.user : undefined;
  if (!isObject(user) || Object.keys(user).length === 0) {
    throw new AuthApiError(status, null, INVALID_AUTH_ANSWER);
  }
  return user;
}

async function postAuth(operation: "login" | "register", slug: string, body: LoginBody | RegisterBody): Promise<UserRecord> {
  const url = buildApiUrl(`/auth/${operation}/${buildSettings.apiToken}`, { company: slug });
  const response = await fetchWithTimeout(
    url,
    {
      method: "POST",
      headers: { Accept: "application/json", "Content-Type": "application/json", Company: slug },
      body: JSON.stringify(body),
    },
    AUTH_TIMEOUT_MS,
  );
  return readAuthAnswer(response.status, await response.text());
}

export function requestLogin(slug: string, body: LoginBody): Promise<UserRecord> {
  return postAuth("login", slug, { email: body.email, senha: body.senha });
}

export function requestRegister(slug: string, body: RegisterBody): Promise<UserRecord> {
  const { nome, email, senha, telefone, setor } = body;
  return postAuth("register", slug, { nome, email, senha, telefone, setor });
}

/** What the dialog shows for a failure: a dictionary key, or a text to show as it is. */
export type AuthFailureText = { key: TranslationKey } | { text: string };

export function authFailureText(failure: unknown): AuthFailureText {
  if (failure instanceof AuthApiError) {
    switch (failure.status) {
      case 401:
        return { key: "auth.errorInvalidCredentials" };
      case 403:
        return { key: "auth.errorInvalidToken" };
      case 409:
        return { key: "auth.errorEmailExists" };
      case 400:
        return failure.serverMessage ? { text: failure.serverMessage } : { key: "auth.errorValidation" };
    }
    if (failure.status >= 200 && failure.status <= 299) return { text: INVALID_AUTH_ANSWER };
    return failure.serverMessage ? { text: failure.serverMessage } : { key: "auth.errorGeneric" };
  }
  // The relay fails with a plain text; only the web view's own fetch fails with an error
  // object (a TypeError, or a DOMException when aborted).
  const description = typeof failure === "object" && failure !== null ? (failure as { message?: unknown }).message : undefined;
  if (typeof description === "string" && description.trim() !== "") {
    return /failed to fetch|network|abort/i.test(description) ? { key: "auth.errorNetwork" } : { text: description };
  }
  return { key: "auth.errorGeneric" };
}

export const authStorageKey = (slug: string) => `zelvo-desktop-auth-${slug}`;

/** The stored session: a JSON object, else nobody. */
export function parseStoredUser(text: string | null): UserRecord | null {
  if (text === null) return null;
  const value = parseBody(text);
  return isObject(value) ? value : null;
}

/** The user button's letter: the trimmed name's first character, upper-cased; "?" without one. */
export function userInitial(user: UserRecord | null): string {
  const name = typeof user?.nome === "string" ? user.nome.trim() : "";
  const first = Array.from(name)[0];
  return first ? first.toLocaleUpperCase("pt-BR") : "?";
}
