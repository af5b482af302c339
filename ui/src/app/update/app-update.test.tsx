import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The host's updater, version query, destination record and restart, as the provider calls them.
let desktop = true;
const hostInvoke = vi.fn();
vi.mock("../../host/invoke", async (original) => ({
  ...(await original<typeof import("../../host/invoke")>()),
  invoke: (command: string, args: unknown) => hostInvoke(command, args),
  isDesktop: () => desktop,
}));
let network = { isOnline: true, isChecking: false };
vi.mock("../../data/network-provider", () => ({ useNetwork: () => network }));

const { I18nProvider } = await import("../../i18n/i18n-provider");
const { AppUpdateProvider, useAppUpdate } = await import("./app-update-provider");

interface Host {
  offer: { version: string; currentVersion: string; date: string | null; body: string } | null | (() => never);
  running: string;
  claimFails: boolean;
  events: unknown[][]; // per take_progress call
  install: () => Promise<unknown>;
}
let host: Host;

const OFFER = { version: "0.3.14", currentVersion: "0.3.13", date: "2026-12-01T12:00:00Z", body: "Busca mais rápida\nCorreções" };

function fakeHost() {
  hostInvoke.mockImplementation(async (command: string) => {
    switch (command) {
      case "plugin:updater|check":
        if (typeof host.offer === "function") host.offer();
        return host.offer;
      case "plugin:app|version":
        return host.running;
      case "claim_update_target":
        if (host.claimFails) throw "LOCALAPPDATA indisponível.";
        return null;
      case "plugin:updater|take_progress":
        return host.events.shift() ?? [];
      case "plugin:updater|download_and_install":
        return host.install();
      case "plugin:process|restart":
        return null;
    }
    throw `unexpected ${command}`;
  });
}
const calls = (command: string) => hostInvoke.mock.calls.filter(([name]) => name === command).length;

function Probe() {
  const { phase, errorMessage, isBlocking, checkForUpdates } = useAppUpdate();
  return (
    <>
      <output data-testid="phase">{`${phase}:${isBlocking}:${errorMessage ?? ""}`}</output>
      <button type="button" onClick={() => void checkForUpdates()}>
        check
      </button>
    </>
  );
}

function tree() {
  return (
    <I18nProvider>
      <AppUpdateProvider>
        <Probe />
      </AppUpdateProvider>
    </I18nProvider>
  );
}

const dialog = () => screen.queryByRole("alertdialog");

beforeEach(() => {
  desktop = true;
  network = { isOnline: true, isChecking: false };
  host = { offer: OFFER, running: "0.3.13", claimFails: false, events: [], install: async () => null };
  fakeHost();
});
afterEach(() => {
  cleanup();
  hostInvoke.mockReset();
  vi.restoreAllMocks();
});

describe("when the check runs", () => {
  it("waits for the first online moment, then checks once per process", async () => {
    network = { isOnline: false, isChecking: false };
    const view = render(tree());
    expect(calls("plugin:updater|check")).toBe(0);
    network = { isOnline: true, isChecking: true };
    view.rerender(tree());
    expect(calls("plugin:updater|check")).toBe(0);
    network = { isOnline: true, isChecking: false };
    view.rerender(tree());
    await waitFor(() => expect(dialog()).toBeTruthy());
    network = { isOnline: false, isChecking: false };
    view.rerender(tree());
    network = { isOnline: true, isChecking: false };
    view.rerender(tree());
    expect(calls("plugin:updater|check")).toBe(1);
  });

  it("does nothing in browser mode", async () => {
    desktop = false;
    render(tree());
    fireEvent.click(screen.getByText("check"));
    await act(async () => {});
    expect(hostInvoke).not.toHaveBeenCalled();
    expect(dialog()).toBeNull();
  });

  it.each([
    { what: "nothing offered", offer: null, running: "0.3.13", error: "" },
    { what: "the same version", offer: { ...OFFER, version: "0.3.13" }, running: "0.3.13", error: "" },
    { what: "an older build", offer: { ...OFFER, version: "0.3.9" }, running: "0.3.13", error: "" },
    { what: "a failed check (host text)", offer: () => { throw "feed inválido"; }, running: "0.3.13", error: "Falha ao verificar atualizações." },
    { what: "a failed check (error)", offer: () => { throw new Error("rede"); }, running: "0.3.13", error: "rede" },
  ])("shows nothing for $what", async ({ offer, running, error }) => {
    host.offer = offer as Host["offer"];
    host.running = running;
    render(tree());
    await waitFor(() => expect(calls("plugin:updater|check")).toBe(1));
    await waitFor(() => expect(screen.getByTestId("phase").textContent).toBe(`idle:false:${error}`));
    expect(dialog()).toBeNull();
  });
});

describe("the offer", () => {
  it("blocks the screens and shows versions and notes", async () => {
    render(tree());
    const panel = await screen.findByRole("alertdialog", { name: "Nova atualização disponível" });
    expect(panel.getAttribute("aria-describedby")).toBe("app-update-description");
    expect(screen.getByText("A versão 0.3.14 está disponível. Você está usando a versão 0.3.13.")).toBeTruthy();
    expect(screen.getByText("Novidades desta versão")).toBeTruthy();
    expect(screen.getByTestId("app-update-notes").textContent).toContain("Busca mais rápida\nCorreções");
    expect(screen.getByTestId("phase").textContent).toBe("prompt:true:");
    expect(screen.getByTestId("phase").closest("[data-update-blocking]")?.className).toContain("pointer-events-none");
  });

  it("has no notes box for empty notes", async () => {
    host.offer = { ...OFFER, body: "" };
    render(tree());
    await screen.findByRole("alertdialog");
    expect(screen.queryByTestId("app-update-notes")).toBeNull();
  });

  it("is not repeated in this process once declined", async () => {
    render(tree());
    fireEvent.click(await screen.findByRole("button", { name: "Agora não" }));
    expect(dialog()).toBeNull();
    expect(screen.getByTestId("phase").textContent).toBe("idle:false:");
    expect(screen.getByTestId("phase").closest("[data-update-blocking]")).toBeNull();
    fireEvent.click(screen.getByText("check"));
    await waitFor(() => expect(calls("plugin:updater|check")).toBe(2));
    await act(async () => {});
    expect(dialog()).toBeNull();
    host.offer = { ...OFFER, version: "0.3.15" };
    fireEvent.click(screen.getByText("check"));
    expect(await screen.findByText("A versão 0.3.15 está disponível. Você está usando a versão 0.3.13.")).toBeTruthy();
  });
});

describe("installing", () => {
  it("records the destination first, shows the progress and restarts", async () => {
    let finish: (value: unknown) => void = () => {};
    host.install = () => new Promise((resolve) => (finish = resolve));
    host.events = [[{ event: "Started", data: { contentLength: 3000 } }, { event: "Progress", data: { chunkLength: 1000 } }]];
    render(tree());
    fireEvent.click(await screen.findByRole("button", { name: "Atualizar agora" }));
    expect(await screen.findByText("Baixando atualização")).toBeTruthy();
    expect(screen.getByText("Aguarde enquanto a versão 0.3.14 é baixada e instalada.")).toBeTruthy();
    expect(await screen.findByText("33% concluído")).toBeTruthy();
    expect(screen.getByTestId("app-update-bar").style.width).toBe("33%");
    const order = hostInvoke.mock.calls.map(([name]) => name);
    expect(order.indexOf("claim_update_target")).toBeLessThan(order.indexOf("plugin:updater|download_and_install"));
    host.events = [[{ event: "Progress", data: { chunkLength: 2500 } }, { event: "Finished" }]];
    await act(async () => finish(null));
    await waitFor(() => expect(calls("plugin:process|restart")).toBe(1));
  });

  it("shows 12% and the preparing text while the size is unknown", async () => {
    let finish: (value: unknown) => void = () => {};
    host.install = () => new Promise((resolve) => (finish = resolve));
    host.events = [[{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 5000 } }]];
    render(tree());
    fireEvent.click(await screen.findByRole("button", { name: "Atualizar agora" }));
    await waitFor(() => expect(calls("plugin:updater|take_progress")).toBeGreaterThan(1));
    expect(screen.getByText("Preparando download...")).toBeTruthy();
    expect(screen.getByTestId("app-update-bar").style.width).toBe("12%");
    // Let the download end, so its progress polling stops with the test.
    await act(async () => finish(null));
    await waitFor(() => expect(calls("plugin:process|restart")).toBe(1));
  });

  it("goes on when the destination cannot be recorded, with a warning", async () => {
    host.claimFails = true;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(tree());
    fireEvent.click(await screen.findByRole("button", { name: "Atualizar agora" }));
    await waitFor(() => expect(calls("plugin:process|restart")).toBe(1));
    expect(warn).toHaveBeenCalledWith("Não foi possível registrar o destino do update:", "LOCALAPPDATA indisponível.");
  });

  it.each([
    { what: "the host's text", failure: "  assinatura da atualização inválida: o pacote não confere  ", shown: "assinatura da atualização inválida: o pacote não confere" },
    { what: "an error object", failure: new Error("Falha ao baixar arquivo (404 Not Found)"), shown: "Falha ao baixar arquivo (404 Not Found)" },
    { what: "a blank text", failure: "  ", shown: "Falha ao baixar a atualização." },
  ])("shows the failure ($what) and lets the user retry", async ({ failure, shown }) => {
    host.install = () => Promise.reject(failure);
    render(tree());
    fireEvent.click(await screen.findByRole("button", { name: "Atualizar agora" }));
    expect(await screen.findByRole("alertdialog", { name: "Falha na atualização" })).toBeTruthy();
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByTestId("phase").textContent).toBe(`error:false:${shown}`);
    expect(calls("plugin:process|restart")).toBe(0);
    host.install = async () => null;
    fireEvent.click(screen.getByRole("button", { name: "Tentar novamente" }));
    await waitFor(() => expect(calls("plugin:process|restart")).toBe(1));
  });

  it("checks again before a retry once the pending update is gone, and fails when none is left", async () => {
    let restartFails = true;
    const base = hostInvoke.getMockImplementation()!;
    hostInvoke.mockImplementation(async (command: string, args: unknown) => {
      if (command === "plugin:process|restart" && restartFails) throw "exec falhou";
      return base(command, args);
    });
    render(tree());
    fireEvent.click(await screen.findByRole("button", { name: "Atualizar agora" }));
    // Installed, but the restart failed: the pending slot is already empty.
    expect(await screen.findByText("Falha ao baixar a atualização.")).toBeTruthy();
    host.offer = null;
    restartFails = false;
    const checks = calls("plugin:updater|check");
    fireEvent.click(screen.getByRole("button", { name: "Tentar novamente" }));
    expect(await screen.findByText("Nenhuma atualização pendente para instalar.")).toBeTruthy();
    expect(calls("plugin:updater|check")).toBe(checks + 1);
    expect(calls("plugin:updater|download_and_install")).toBe(1);
  });
});

it("useAppUpdate outside its provider fails with its fixed message", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Outside() {
    useAppUpdate();
    return null;
  }
  expect(() => render(<Outside />)).toThrow("useAppUpdate deve ser usado dentro de AppUpdateProvider");
});
