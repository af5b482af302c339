import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FONT_SCALE_INDEX_KEY, FONT_SCALE_RESET_KEY } from "./appearance";
import { FontScaleProvider, useFontScale } from "./font-scale-provider";
import { FontSizeControl } from "./font-size-control";
import { I18nProvider, useI18n } from "../i18n/i18n-provider";
import { LanguageSelector } from "../i18n/language-selector";
import { ThemeProvider, useTheme } from "./theme-provider";
import { ThemeToggle } from "./theme-toggle";
import { TOAST_DURATION_MS, ToastProvider, useToast } from "./toast-provider";

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
  document.documentElement.lang = "pt-BR";
  document.documentElement.style.removeProperty("--app-font-scale");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("accessors outside their providers", () => {
  it.each([
    ["useTheme", () => useTheme(), "useTheme deve ser usado dentro de ThemeProvider"],
    ["useFontScale", () => useFontScale(), "useFontScale deve ser usado dentro de FontScaleProvider"],
    ["useI18n", () => useI18n(), "useI18n deve ser usado dentro de I18nProvider"],
    ["useToast", () => useToast(), "useToast deve ser usado dentro de ToastProvider"],
  ] as [string, () => unknown, string][])("%s fails with its fixed message", (_name, hook, message) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(hook)).toThrow(message);
  });
});

function Shell() {
  return (
    <ThemeProvider>
      <FontScaleProvider>
        <I18nProvider>
          <LanguageSelector />
          <FontSizeControl />
          <ThemeToggle />
        </I18nProvider>
      </FontScaleProvider>
    </ThemeProvider>
  );
}

describe("text size", () => {
  it("stores the default step at mount on a first start and shows 100%", () => {
    render(<Shell />);
    expect(localStorage.getItem(FONT_SCALE_INDEX_KEY)).toBe("1");
    expect(localStorage.getItem(FONT_SCALE_RESET_KEY)).toBeNull(); // reading found nothing to mark
    expect(document.documentElement.style.getPropertyValue("--app-font-scale")).toBe("1");
    expect(screen.getByRole("button", { name: "Tamanho da fonte: 100%" })).toBeTruthy();
  });

  it("steps within 0 to 5, stores each step and resets to 100%", () => {
    localStorage.setItem(FONT_SCALE_INDEX_KEY, "4");
    render(<Shell />);
    const increase = screen.getByRole("button", { name: "Aumentar fonte" }) as HTMLButtonElement;
    fireEvent.click(increase);
    expect(increase.disabled).toBe(true);
    fireEvent.click(increase);
    expect(localStorage.getItem(FONT_SCALE_INDEX_KEY)).toBe("5");
    expect(document.documentElement.style.getPropertyValue("--app-font-scale")).toBe("1.5");
    fireEvent.click(screen.getByRole("button", { name: "Tamanho da fonte: 150%" }));
    expect(localStorage.getItem(FONT_SCALE_INDEX_KEY)).toBe("1");
    const decrease = screen.getByRole("button", { name: "Diminuir fonte" }) as HTMLButtonElement;
    fireEvent.click(decrease);
    fireEvent.click(decrease);
    expect(decrease.disabled).toBe(true);
    expect(screen.getByRole("button", { name: "Tamanho da fonte: 88%" })).toBeTruthy();
    expect(localStorage.getItem(FONT_SCALE_INDEX_KEY)).toBe("0");
  });
});

describe("language and theme", () => {
  it("starts from the stored language and switches texts, numbers and the page language", () => {
    localStorage.setItem("zelvo-desktop-locale", "es");
    localStorage.setItem(FONT_SCALE_INDEX_KEY, "2");
    render(<Shell />);
    expect(document.documentElement.lang).toBe("es");
    expect(screen.getByRole("button", { name: "Español" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Aumentar fuente" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "English" }));
    expect(localStorage.getItem("zelvo-desktop-locale")).toBe("en");
    expect(document.documentElement.lang).toBe("en");
    expect(screen.getByRole("button", { name: "English" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Português" }).getAttribute("aria-pressed")).toBe("false");
    expect(screen.getByRole("button", { name: "Font size: 113%" })).toBeTruthy();
  });

  it("toggles the dark class, the stored theme and the button's texts", () => {
    localStorage.setItem("zelvo-desktop-theme", "purple");
    render(<Shell />);
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    const toggle = screen.getByRole("button", { name: "Ativar modo escuro" });
    expect(toggle.getAttribute("title")).toBe("Modo escuro");
    fireEvent.click(toggle);
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem("zelvo-desktop-theme")).toBe("dark");
    expect(screen.getByRole("button", { name: "Ativar modo claro" }).getAttribute("title")).toBe("Modo claro");
  });
});

function ToastButton({ message }: { message: string }) {
  const { showToast } = useToast();
  return <button onClick={() => showToast(message)}>{message}</button>;
}

describe("notifications", () => {
  it("removes each notification 4000 ms after its own start", async () => {
    vi.useFakeTimers();
    render(
      <ToastProvider>
        <ToastButton message="primeiro" />
        <ToastButton message="segundo" />
      </ToastProvider>,
    );
    fireEvent.click(screen.getByRole("button", { name: "primeiro" }));
    await act(async () => vi.advanceTimersByTimeAsync(600));
    fireEvent.click(screen.getByRole("button", { name: "segundo" }));
    const texts = () => screen.queryAllByRole("alert").map((alert) => alert.textContent);
    expect(texts()).toEqual(["primeiro", "segundo"]);
    await act(async () => vi.advanceTimersByTimeAsync(TOAST_DURATION_MS - 600));
    expect(texts()).toEqual(["segundo"]);
    await act(async () => vi.advanceTimersByTimeAsync(600));
    expect(texts()).toEqual([]);
  });
});
