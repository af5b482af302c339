import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastProvider } from "../../components/toast-provider";
import { I18nProvider } from "../../i18n/i18n-provider";
import type { ProductRecord } from "../../records/product";
import { addRecentPlate, readRecentPlates, type PlateVehicle, type VehicleFilters } from "../../data/plate-lookup";
import { IdentifiedVehicleBar, PlateDialog } from "./plate-dialog";
import { usePlateLookup } from "./use-plate-lookup";

vi.mock("../../data/install-profile", () => ({ getCompanySlug: () => "acme" }));

const products = [
  { id: 1, codigo: "A1", titulo: "Filtro", produtos_aplicacoes: [{ montadora: "VOLKSWAGEN", modelo: "GOL", anos: "2015" }] },
] as ProductRecord[];

const gol: PlateVehicle = { placa: "ABC1D23", montadora: "Volkswagen", modelo: "Gol", ano: "2015/2016", cilindrada: "1.6" };

function Harness({ request, isOnline = true, onApply, onClose }: {
  request: (plate: string) => Promise<PlateVehicle>;
  isOnline?: boolean;
  onApply: (filters: VehicleFilters) => void;
  onClose: () => void;
}) {
  const lookup = usePlateLookup({ products, isOnline, onApply, request });
  return (
    <>
      <IdentifiedVehicleBar vehicle={lookup.identified} available />
      <PlateDialog open onClose={onClose} lookup={lookup} />
    </>
  );
}

function renderDialog(request: (plate: string) => Promise<PlateVehicle>, isOnline = true) {
  const onApply = vi.fn();
  const onClose = vi.fn();
  render(
    <I18nProvider>
      <ToastProvider>
        <Harness request={request} isOnline={isOnline} onApply={onApply} onClose={onClose} />
      </ToastProvider>
    </I18nProvider>,
  );
  return { onApply, onClose, input: screen.getByPlaceholderText("ABC1D23") as HTMLInputElement };
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe("plate dialog", () => {
  it("looks the typed plate up, shows the vehicle and applies the catalogue's filters", async () => {
    const request = vi.fn(async () => gol);
    const { onApply, onClose, input } = renderDialog(request);
    fireEvent.change(input, { target: { value: "abc-1d23" } });
    expect(input.value).toBe("ABC-1D23");
    fireEvent.submit(input.closest("form")!);
    await screen.findByText("Veículo encontrado");
    expect(request).toHaveBeenCalledWith("ABC1D23");
    const fields = screen.getByTestId("plate-vehicle");
    expect(fields.textContent).toContain("Cilindrada1.6");
    expect(fields.textContent).toContain("Cor-"); // no colour: a dash
    expect(fields.textContent).toContain("Ano modelo2015/2016");
    expect(readRecentPlates()).toEqual([{ plate: "ABC1D23", vehicleLabel: "VOLKSWAGEN GOL 2015/2016" }]);

    fireEvent.click(screen.getByText("Ver peças compatíveis"));
    expect(onApply).toHaveBeenCalledWith({ montadora: "VOLKSWAGEN", modelo: "GOL", ano: "2015" });
    expect(onClose).toHaveBeenCalled();
    expect(screen.getByTestId("identified-vehicle").textContent).toContain("VOLKSWAGEN GOL 2015/2016");
  });

  it("shows a failure's text and leaves the filters alone", async () => {
    const { onApply, input } = renderDialog(async () => {
      throw new Error("Placa não encontrada.");
    });
    fireEvent.change(input, { target: { value: "ABC1234" } });
    fireEvent.submit(input.closest("form")!);
    expect((await screen.findByRole("alert")).textContent).toContain("Placa não encontrada.");
    expect(screen.queryByText("Ver peças compatíveis")).toBeNull();
    expect(onApply).not.toHaveBeenCalled();
  });

  it("asks nothing while offline and says so", async () => {
    const request = vi.fn(async () => gol);
    const { input } = renderDialog(request, false);
    fireEvent.change(input, { target: { value: "ABC1234" } });
    fireEvent.submit(input.closest("form")!);
    expect(await screen.findByText("Você está offline")).toBeTruthy();
    expect(request).not.toHaveBeenCalled();
  });

  it("offers the recent plates on focus, looks a chosen one up at once, and clears them", async () => {
    addRecentPlate("XYZ9A87", "FIAT UNO 2010");
    const request = vi.fn(async () => gol);
    const { input } = renderDialog(request);
    fireEvent.focus(input);
    fireEvent.click(screen.getByText("XYZ9A87"));
    await screen.findByText("Veículo encontrado");
    expect(request).toHaveBeenCalledWith("XYZ9A87");
    expect(screen.queryByTestId("recent-plates")).toBeNull();

    fireEvent.focus(input);
    expect(screen.getByTestId("recent-plates").textContent).toContain("ABC1D23");
    fireEvent.click(screen.getByText("Limpar"));
    expect(screen.getByTestId("recent-plates").textContent).toContain("Nenhuma placa recente");
    expect(readRecentPlates()).toEqual([]);
  });

  it("stays open on Escape; only its close button closes it", async () => {
    const { onClose } = renderDialog(async () => gol);
    await act(async () => {
      fireEvent.keyDown(window, { key: "Escape" });
    });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText("Fechar"));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });
});
