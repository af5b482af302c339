import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../i18n/i18n-provider";
import { storeLocale } from "../i18n/i18n";
import { ToastProvider } from "../components/toast-provider";
import type { CompanyRecord } from "../records/company";
import type { ProductRecord } from "../records/product";
import { ExportPdfButton, PdfExportControl, PERCENT_FRAME_MS } from "./export-button";
import type { ExportOptions, PdfWriter } from "./pdf-export";

const invoke = vi.hoisted(() => vi.fn());
vi.mock("../host/invoke", () => ({ invoke, isDesktop: () => true }));

const company = { id: 1, nome: "Acme" } as CompanyRecord;
const products: ProductRecord[] = [{ id: 1, codigo: "A" }, { id: 2, codigo: "B" }];

afterEach(() => {
  cleanup();
  invoke.mockReset();
  localStorage.clear();
});

function wrap(children: React.ReactNode) {
  return (
    <I18nProvider>
      <ToastProvider>{children}</ToastProvider>
    </I18nProvider>
  );
}

describe("export button", () => {
  it.each([
    ["pt", false, 0, 3, "Exportar PDF", false],
    ["pt", true, 42, 3, "Preparando PDF... 42%", true],
    ["pt", false, 0, 0, "Exportar PDF", true],
    ["en", true, 7, 3, "Preparing PDF... 7%", true],
  ] as const)("%s running=%s percent=%i count=%i → %j disabled=%s", (locale, running, percent, count, label, disabled) => {
    storeLocale(locale);
    render(wrap(<ExportPdfButton running={running} percent={percent} count={count} onClick={() => {}} />));
    const button = screen.getByRole("button");
    expect(button.textContent).toBe(label);
    expect(button.hasAttribute("disabled")).toBe(disabled);
    expect(button.getAttribute("title")).toBe(button.getAttribute("aria-label"));
  });
});

describe("the running button's percentage", () => {
  afterEach(() => vi.useRealTimers());

  it("shows the latest reported percentage once per frame", () => {
    vi.useFakeTimers();
    const button = (running: boolean, percent: number) => (
      <ExportPdfButton running={running} percent={percent} count={3} onClick={() => {}} />
    );
    const { rerender } = render(wrap(button(true, 0)));
    const label = () => screen.getByRole("button").textContent;
    expect(label()).toBe("Preparando PDF... 0%");
    // Reports between two frames change nothing on the screen…
    for (const percent of [5, 6, 7]) rerender(wrap(button(true, percent)));
    expect(label()).toBe("Preparando PDF... 0%");
    // …the next frame shows the latest one.
    act(() => vi.advanceTimersByTime(PERCENT_FRAME_MS));
    expect(label()).toBe("Preparando PDF... 7%");
    rerender(wrap(button(true, 92)));
    act(() => vi.advanceTimersByTime(PERCENT_FRAME_MS));
    expect(label()).toBe("Preparando PDF... 92%");
    // Done: the idle label at once; a new run starts from its own first percentage.
    rerender(wrap(button(false, 100)));
    expect(label()).toBe("Exportar PDF");
    rerender(wrap(button(true, 0)));
    expect(label()).toBe("Preparando PDF... 0%");
  });
});

describe("export control and runner", () => {
  const options = (writer: PdfWriter): ExportOptions => ({
    writer,
    picture: async () => null,
    background: async () => null,
  });

  it("runs once per click, shows the percentage, and returns to idle after a cancelled dialog", async () => {
    let release!: (base64: string) => void;
    const writer: PdfWriter = {
      base64: vi.fn(() => new Promise<string>((resolve) => (release = resolve))),
      blob: () => Promise.reject(new Error("desktop only")),
    };
    invoke.mockResolvedValue(false);
    render(wrap(<PdfExportControl products={products} company={company} exportOptions={options(writer)} />));
    const button = screen.getByRole("button");
    fireEvent.click(button);
    await vi.waitFor(() => expect(button.textContent).toBe("Preparando PDF... 92%"));
    expect(button.hasAttribute("disabled")).toBe(true);
    fireEvent.click(button); // disabled: ignored
    await act(async () => release("JVBERg=="));
    await vi.waitFor(() => expect(button.textContent).toBe("Exportar PDF"));
    expect(writer.base64).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith("save_pdf", {
      fileName: expect.stringMatching(/^acme-\d{4}-\d{2}-\d{2}\.pdf$/),
      base64: "JVBERg==",
    });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("logs and notifies a failed export, then returns to idle", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    invoke.mockRejectedValue("Permission denied: /root/x.pdf");
    const writer: PdfWriter = { base64: async () => "JVBERg==", blob: () => Promise.reject(new Error("no")) };
    render(wrap(<PdfExportControl products={products} company={company} exportOptions={options(writer)} />));
    fireEvent.click(screen.getByRole("button"));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Falha ao gerar o PDF.");
    expect(logged).toHaveBeenCalledWith("Falha ao gerar PDF", "Permission denied: /root/x.pdf");
    await vi.waitFor(() => expect(screen.getByRole("button").textContent).toBe("Exportar PDF"));
    logged.mockRestore();
  });
});
