import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { THEME_KEY } from "../components/appearance";
import { defaultStartupDeps, startApplication, WINDOW_TITLE_WARNING, type StartupDeps } from "./startup";
import { STARTUP_FAILURE_FALLBACK, startupFailureMessage } from "./startup-failure";

describe("failure message", () => {
  it.each([
    ["an error's message, unchanged", new Error("  Perfil  "), "  Perfil  "],
    ["a host text, trimmed", "  Chave de criptografia local inválida.  ", "Chave de criptografia local inválida."],
    ["an error with a blank message", new Error("   "), STARTUP_FAILURE_FALLBACK],
    ["an empty text", "", STARTUP_FAILURE_FALLBACK],
    ["a blank text", " \n ", STARTUP_FAILURE_FALLBACK],
    ["an object with a message", { message: "Falhou" }, "Falhou"],
    ["an object whose message is not a text", { message: 42 }, STARTUP_FAILURE_FALLBACK],
    ["null", null, STARTUP_FAILURE_FALLBACK],
    ["a number", 7, STARTUP_FAILURE_FALLBACK],
  ])("%s", (_name, error, expected) => {
    expect(startupFailureMessage(error)).toBe(expected);
  });
});

describe("startApplication", () => {
  let rendered: HTMLElement[];
  let warn: ReturnType<typeof vi.spyOn>;

  function deps(overrides: Partial<StartupDeps> = {}): StartupDeps {
    return {
      isDesktop: () => true,
      initInstallProfile: async () => ({ slug: "acme", displayName: "Acme Peças" }),
      setWindowTitle: vi.fn(async () => {}),
      render: (container) => void rendered.push(container),
      readAhead: vi.fn(async () => {}),
      applyAppearance: vi.fn(),
      container: () => document.getElementById("root"),
      ...overrides,
    };
  }

  beforeEach(() => {
    rendered = [];
    document.body.innerHTML = '<div id="root"></div>';
    vi.spyOn(console, "error").mockImplementation(() => {});
    warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it("resolves the profile, titles the window with its display name, then renders", async () => {
    const d = deps();
    await startApplication(d);
    expect(d.applyAppearance).toHaveBeenCalled();
    expect(d.setWindowTitle).toHaveBeenCalledWith("Acme Peças");
    expect(rendered).toEqual([document.getElementById("root")]);
    expect(d.readAhead).toHaveBeenCalledOnce();
  });

  it.each([
    ["dark", true],
    ["light", false],
  ])("puts a stored %s theme and the text size on the page before the first render", async (theme, dark) => {
    localStorage.setItem(THEME_KEY, theme);
    localStorage.setItem("zelvo-desktop-font-scale-index", "3");
    const root = document.documentElement;
    root.className = dark ? "" : "dark";
    root.style.removeProperty("--app-font-scale");
    const atRender: [boolean, string][] = [];
    await startApplication(
      deps({
        applyAppearance: defaultStartupDeps.applyAppearance,
        render: () => void atRender.push([root.classList.contains("dark"), root.style.getPropertyValue("--app-font-scale")]),
      }),
    );
    expect(atRender).toEqual([[dark, "1.25"]]);
    localStorage.clear();
    root.className = "";
  });

  it("shows the failure page with the resolution's message, as plain text", async () => {
    await startApplication(
      deps({ initInstallProfile: async () => Promise.reject(new Error("<b>Perfil</b> ausente")) }),
    );
    expect(rendered).toEqual([]);
    const block = document.body.firstElementChild as HTMLElement;
    expect(document.body.children).toHaveLength(1);
    expect(block.textContent).toBe("<b>Perfil</b> ausente");
    expect(block.querySelector("b")).toBeNull();
    expect(block.style.color).toBe("rgb(185, 28, 28)");
    expect(block.style.padding).toBe("2rem");
  });

  it("only logs a failing window title and goes on", async () => {
    await startApplication(deps({ setWindowTitle: async () => Promise.reject("sem janela") }));
    expect(warn).toHaveBeenCalledWith(WINDOW_TITLE_WARNING, "sem janela");
    expect(rendered).toHaveLength(1);
  });

  it("skips the profile and the title in a browser, and keeps the context menu", async () => {
    const init = vi.fn();
    const listen = vi.spyOn(document, "addEventListener");
    const d = deps({ isDesktop: () => false, initInstallProfile: init });
    await startApplication(d);
    expect(init).not.toHaveBeenCalled();
    expect(d.setWindowTitle).not.toHaveBeenCalled();
    expect(rendered).toHaveLength(1);
    expect(listen.mock.calls.map((call) => call[0])).not.toContain("contextmenu");
  });

  it("cancels the context menu in the desktop program", async () => {
    await startApplication(deps());
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it("shows the failure page when rendering throws", async () => {
    await startApplication(deps({ render: () => { throw ""; } }));
    expect(document.body.textContent).toBe(STARTUP_FAILURE_FALLBACK);
  });
});
