import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHost, product, type FakeHost } from "../../tests/support/fake-host";

let host: FakeHost = createFakeHost();
vi.mock("../host/invoke", async (original) => ({
  ...(await original<typeof import("../host/invoke")>()),
  invoke: (command: string, args?: Record<string, unknown>) => host.invoke(command, args),
  isDesktop: () => true,
}));
vi.mock("./install-profile", () => ({ getCompanySlug: () => "acme", getCompanyDisplayName: () => "Acme Peças" }));

const { ThemeProvider } = await import("../components/theme-provider");
const { I18nProvider } = await import("../i18n/i18n-provider");
const { NetworkProvider } = await import("./network-provider");
const { AppDataProvider } = await import("./app-data-provider");
const { BrandColorApplier, CompanyIconApplier, CompanyLogo } = await import("./brand-presentation");
const { forgetStartupLoad } = await import("./catalog-loader");
const { forgetKnownSnapshot } = await import("./catalog-snapshot");
type CompanyRecord = import("../records/company").CompanyRecord;

function world(children: React.ReactNode) {
  return render(
    <ThemeProvider>
      <I18nProvider>
        <NetworkProvider>
          <AppDataProvider>
            <MemoryRouter>{children}</MemoryRouter>
          </AppDataProvider>
        </NetworkProvider>
      </I18nProvider>
    </ThemeProvider>,
  );
}

function storeCompany(company: CompanyRecord) {
  host.store.set("products_acme", JSON.stringify({ company, products: [product(1)], categories: [{ id_categoria: 1 }], totalProducts: 1 }));
}

beforeEach(() => {
  host = createFakeHost();
  forgetKnownSnapshot();
  host.server.online = false;
  forgetStartupLoad();
  localStorage.clear();
  document.documentElement.className = "";
  document.documentElement.style.removeProperty("--color-cta");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("brand colour and icon appliers", () => {
  it("sets the company's colour, and puts its stored icon on the window with the display name", async () => {
    storeCompany({ id: 7, nome: "Acme", empresa_cor: "0c66c0", icon: "http://media/c/icon.png" });
    host.brand.set("icon", "/brand/icon.png");
    world(
      <>
        <BrandColorApplier />
        <CompanyIconApplier />
      </>,
    );
    await waitFor(() => expect(document.documentElement.style.getPropertyValue("--color-cta")).toBe("#0c66c0"));
    await waitFor(() => expect(host.count("refresh_company_icon")).toBe(1));
    expect(host.calls.find((c) => c.command === "refresh_company_icon")?.args).toEqual({
      iconPath: "/brand/icon.png",
      displayName: "Acme Peças",
    });
  });

  it("logs a rejected icon refresh and leaves the inline colour off without a brand colour", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    storeCompany({ id: 7, nome: "Acme" });
    host.failing.set("refresh_company_icon", "sem janela");
    document.documentElement.style.setProperty("--color-cta", "#123456");
    world(
      <>
        <BrandColorApplier />
        <CompanyIconApplier />
      </>,
    );
    await waitFor(() => expect(warn).toHaveBeenCalledWith("Não foi possível aplicar o ícone da empresa:", "sem janela"));
    expect(host.calls.find((c) => c.command === "refresh_company_icon")?.args.iconPath).toBe("");
    expect(document.documentElement.style.getPropertyValue("--color-cta")).toBe("");
  });
});

describe("company logo", () => {
  const company = { id: 7, nome: "Acme", logo: "http://media/c/logo.png", logo_local: "/brand/logo.png" };

  it("falls back to the remote logo once, then shows the name instead of switching back", async () => {
    world(<CompanyLogo company={company} />);
    const image = await screen.findByRole("img", { name: "Acme" });
    expect(image.getAttribute("src")).toBe("asset://localhost/%2Fbrand%2Flogo.png");
    act(() => fireEvent.error(image));
    expect(screen.getByRole("img", { name: "Acme" }).getAttribute("src")).toBe("http://media/c/logo.png");
    act(() => fireEvent.error(screen.getByRole("img", { name: "Acme" })));
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.getByRole("link", { name: "Ir para página inicial" }).textContent).toBe("Acme");
  });

  it("shows the name without any logo in forced offline mode, and no link when asked", async () => {
    localStorage.setItem("offline_mode_acme", "1");
    world(<CompanyLogo company={{ id: 7, nome: "Acme", logo: "http://media/c/logo.png" }} showLink={false} className="box" />);
    await waitFor(() => expect(host.count("get_company_brand_asset_path")).toBeGreaterThan(0));
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.queryByRole("link")).toBeNull();
    expect(screen.getByText("Acme").closest(".box")).not.toBeNull();
  });
});
