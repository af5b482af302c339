import { afterEach, describe, expect, it, vi } from "vitest";
import { buildSettings } from "../build-settings";

const hostInvoke = vi.fn();
vi.mock("../host/invoke", () => ({
  invoke: (command: string, args: unknown) => hostInvoke(command, args),
  isDesktop: () => true,
}));

const { AuthApiError, INVALID_AUTH_ANSWER, authFailureText, parseStoredUser, readAuthAnswer, requestLogin, requestRegister, userInitial } =
  await import("./auth-api");

afterEach(() => hostInvoke.mockReset());

describe("the requests", () => {
  it.each([
    {
      operation: "login",
      send: () => requestLogin("serrazul", { email: "a@b.c", senha: " x " }),
      body: { email: "a@b.c", senha: " x " },
    },
    {
      operation: "register",
      send: () => requestRegister("serrazul", { nome: "Ana", email: "a@b.c", senha: "x", telefone: "11", setor: "Mecânico" }),
      body: { nome: "Ana", email: "a@b.c", senha: "x", telefone: "11", setor: "Mecânico" },
    },
  ])("$operation goes through the relay with its headers, body and time limit", async ({ operation, send, body }) => {
    hostInvoke.mockResolvedValue({ status: 200, body: '{"user":{"nome":"Ana"}}' });
    await expect(send()).resolves.toEqual({ nome: "Ana" });
    const [command, args] = hostInvoke.mock.calls[0];
    expect(command).toBe("http_request");
    expect(args).toEqual({
      method: "POST",
      url: `${buildSettings.apiBase}/auth/${operation}/${buildSettings.apiToken}?company=serrazul`,
      headers: { Accept: "application/json", "Content-Type": "application/json", Company: "serrazul" },
      body: JSON.stringify(body),
      timeoutSecs: 20,
    });
  });
});

describe("reading an answer", () => {
  it.each([
    { what: "401 with a message", status: 401, body: '{"message":"no"}', serverMessage: "no" },
    { what: "400 with only an error", status: 400, body: '{"error":"bad"}', serverMessage: "bad" },
    { what: "400 message before error", status: 400, body: '{"message":"m","error":"e"}', serverMessage: "m" },
    { what: "500 whose body names a user", status: 500, body: '{"user":{},"message":"m"}', serverMessage: null },
    { what: "400 without a body", status: 400, body: "", serverMessage: null },
    { what: "502 of HTML", status: 502, body: "<html>", serverMessage: null },
  ])("$what fails with the status and the server's message", ({ status, body, serverMessage }) => {
    const failure = (() => {
      try {
        readAuthAnswer(status, body);
      } catch (error) {
        return error;
      }
    })() as InstanceType<typeof AuthApiError>;
    expect(failure).toBeInstanceOf(AuthApiError);
    expect(failure.status).toBe(status);
    expect(failure.serverMessage).toBe(serverMessage);
  });

  it.each([
    { what: "no user", body: '{"ok":true}' },
    { what: "an empty user", body: '{"user":{}}' },
    { what: "a null user", body: '{"user":null}' },
    { what: "not JSON", body: "ok" },
    { what: "an array", body: "[1]" },
  ])("a success with $what is an invalid answer", ({ body }) => {
    expect(() => readAuthAnswer(200, body)).toThrow(INVALID_AUTH_ANSWER);
  });

  it("a success with a user gives it exactly as received", () => {
    expect(readAuthAnswer(201, '{"user":{"nome":"Ana","extra":[1,{"a":null}]}}')).toEqual({ nome: "Ana", extra: [1, { a: null }] });
  });
});

describe("failure to message", () => {
  it.each([
    ["401", new AuthApiError(401, "x"), { key: "auth.errorInvalidCredentials" }],
    ["403", new AuthApiError(403, "x"), { key: "auth.errorInvalidToken" }],
    ["409", new AuthApiError(409, null), { key: "auth.errorEmailExists" }],
    ["400 with a message", new AuthApiError(400, "CPF inválido"), { text: "CPF inválido" }],
    ["400 without", new AuthApiError(400, null), { key: "auth.errorValidation" }],
    ["200 unusable", new AuthApiError(200, null, INVALID_AUTH_ANSWER), { text: INVALID_AUTH_ANSWER }],
    ["500 with a message", new AuthApiError(500, "Manutenção"), { text: "Manutenção" }],
    ["500 without", new AuthApiError(500, null), { key: "auth.errorGeneric" }],
    ["Failed to fetch", new TypeError("Failed to fetch"), { key: "auth.errorNetwork" }],
    ["NetworkError", new TypeError("NetworkError when attempting to fetch resource."), { key: "auth.errorNetwork" }],
    ["an abort", new DOMException("The operation was aborted.", "AbortError"), { key: "auth.errorNetwork" }],
    ["another fetch failure", new TypeError("Load failed"), { text: "Load failed" }],
    ["the relay's text", "Couldn't connect to server", { key: "auth.errorGeneric" }],
    ["an error without text", new Error(""), { key: "auth.errorGeneric" }],
    ["nothing", undefined, { key: "auth.errorGeneric" }],
  ])("%s", (_what, failure, shown) => {
    expect(authFailureText(failure)).toEqual(shown);
  });
});

describe("the stored session and the initial", () => {
  it.each([
    [null, null],
    ["", null],
    ["{broken", null],
    ['"text"', null],
    ["[1,2]", null],
    ["null", null],
    ['{"nome":"Ana"}', { nome: "Ana" }],
  ])("%j reads as %j", (text, user) => {
    expect(parseStoredUser(text)).toEqual(user);
  });

  it.each([
    [{ nome: "  joão silva" }, "J"],
    [{ nome: "ana" }, "A"],
    [{ nome: "   " }, "?"],
    [{}, "?"],
    [{ nome: 42 }, "?"],
    [null, "?"],
    [{ nome: "ícaro" }, "Í"],
  ])("%j shows %s", (user, initial) => {
    expect(userInitial(user)).toBe(initial);
  });
});
