import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ProductRecord } from "../records/product";
import {
  addRecentPlate,
  clearRecentPlates,
  deriveVehicleFilters,
  INVALID_PLATE_MESSAGE,
  mapVehicle,
  matchYearOption,
  normalizePlate,
  PLATE_NOT_FOUND_MESSAGE,
  readRecentPlates,
  recentPlatesKey,
  requestVehicle,
  vehicleLabel,
} from "./plate-lookup";

const options = { apiBase: "https://api.example.test/api", token: "a".repeat(40), slug: "acme" };

function answering(status: number, body: unknown) {
  return vi.fn(async (_url: string | URL | Request, _init?: RequestInit) =>
    new Response(typeof body === "string" ? body : JSON.stringify(body), { status }),
  );
}

describe("plate request", () => {
  it("sends the normalised plate with the token and the company, asking for JSON", async () => {
    const fetch = answering(200, { status: "ok", veiculo: { placa: "ABC1D23", montadora: "Fiat" } });
    const vehicle = await requestVehicle("abc-1d23", { ...options, fetch });
    expect(vehicle).toMatchObject({ placa: "ABC1D23", montadora: "Fiat" });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe(`https://api.example.test/api/plate/ABC1D23/${"a".repeat(40)}?company=acme`);
    expect(init?.method).toBe("GET");
    expect(init?.headers).toEqual({ Accept: "application/json" });
  });

  it.each([
    ["a plate of fewer than 7 letters and digits, without a request", "AB-12", 200, {}, INVALID_PLATE_MESSAGE],
    ["an unsuccessful status", "ABC1234", 503, "down", "Erro ao consultar placa (503)"],
    ["an answer that is not ok, with its message", "ABC1234", 200, { status: "erro", message: "Placa bloqueada" }, "Placa bloqueada"],
    ["an answer that is not ok, without a message", "ABC1234", 200, { status: "erro" }, PLATE_NOT_FOUND_MESSAGE],
    ["an ok answer without a vehicle", "ABC1234", 200, { status: "ok" }, PLATE_NOT_FOUND_MESSAGE],
    ["an answer that is not an object", "ABC1234", 200, [1, 2], PLATE_NOT_FOUND_MESSAGE],
  ])("fails on %s", async (_case, plate, status, body, message) => {
    const fetch = answering(status, body);
    await expect(requestVehicle(plate, { ...options, fetch })).rejects.toThrow(message);
    if (message === INVALID_PLATE_MESSAGE) expect(fetch).not.toHaveBeenCalled();
  });

  it("passes a network failure's own message on", async () => {
    const fetch = vi.fn(async () => {
      throw new TypeError("Load failed");
    });
    await expect(requestVehicle("ABC1234", { ...options, fetch })).rejects.toThrow("Load failed");
  });
});

describe("vehicle mapping", () => {
  it.each([
    ["a number 1598", { cilindradas: 1598 }, "1.6"],
    ["the text 1.998 cc", { cilindrada: "1.998 cc" }, "2.0"],
    ["999", { cilindradas: "999" }, "1.0"],
    ["2000 inside extra", { extra: { cilindrada: 2000 } }, "2.0"],
    ["0", { cilindradas: 0 }, undefined],
    ["none", {}, undefined],
  ])("reads the displacement from %s", (_case, record, litres) => {
    expect(mapVehicle(record).cilindrada).toBe(litres);
  });

  it("falls back between maker and brand, and between the years", () => {
    expect(mapVehicle({ placa: " ABC1D23 ", marca: "VW", modelo: "Gol", ano_modelo: 2016, anoFabricacao: "2015" })).toEqual({
      placa: "ABC1D23",
      montadora: "VW",
      marca: "VW",
      modelo: "Gol",
      ano: "2016",
      anoModelo: "2016",
      anoFabricacao: "2015",
    });
    expect(mapVehicle({ montadora: "Fiat", ano: "2012", cor: " ", chassi: null })).toEqual({
      placa: "",
      montadora: "Fiat",
      marca: "Fiat",
      modelo: "",
      ano: "2012",
      anoModelo: "2012",
    });
  });

  it("labels the vehicle with maker, model and year in upper case", () => {
    expect(vehicleLabel({ montadora: " Volkswagen ", modelo: "", ano: "2015/2016" })).toBe("VOLKSWAGEN 2015/2016");
    expect(normalizePlate(" abc-1d23 ")).toBe("ABC1D23");
  });
});

const product = (id: number, applications: { montadora: string; modelo: string; anos: string }[]): ProductRecord =>
  ({ id, codigo: `P${id}`, titulo: `Peça ${id}`, produtos_aplicacoes: applications }) as ProductRecord;

describe("filters a vehicle selects", () => {
  const products = [
    product(1, [{ montadora: "VOLKSWAGEN", modelo: "GOL", anos: "2015" }]),
    product(2, [{ montadora: "VOLKSWAGEN", modelo: "GOL", anos: "2018" }]),
    product(3, [{ montadora: "FIAT", modelo: "UNO", anos: "2010" }]),
  ];
  const vehicle = (montadora: string, modelo: string, ano: string) => ({ placa: "X", montadora, modelo, ano });

  it("takes the catalogue's spelling of maker and model, and the first year of a year pair", () => {
    expect(deriveVehicleFilters(products, vehicle("Volkswagen", "gol", "2015/2016"))).toEqual({
      montadora: "VOLKSWAGEN",
      modelo: "GOL",
      ano: "2015",
    });
  });

  it("keeps the vehicle's own values upper-cased when the catalogue has no such maker", () => {
    expect(deriveVehicleFilters(products, vehicle("Tesla", "Model 3", "2022"))).toEqual({ montadora: "TESLA", modelo: "MODEL 3", ano: "2022" });
  });

  it.each([
    [["2015", "2016"], "2016", "2016"],
    [["2010/2014", "2015/2018"], "2016", "2015/2018"],
    [["2018/2015"], "2016", "2018/2015"],
    [["Todos", "2012"], "todos", "Todos"],
    [["até hoje"], "hoje", "até hoje"],
    [["2012"], "2020", "2020"],
  ])("picks among the year options %j for %s", (offered, ano, picked) => {
    expect(matchYearOption(offered, ano)).toBe(picked);
  });
});

describe("recent plates", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the last five, newest first, one entry per plate", () => {
    for (const plate of ["AAA1111", "BBB2222", "CCC3333", "DDD4444", "EEE5555"]) addRecentPlate(plate, `car ${plate}`, "acme");
    addRecentPlate(" bbb2222 ", " VW GOL ", "acme");
    expect(readRecentPlates("acme").map((e) => e.plate)).toEqual(["BBB2222", "EEE5555", "DDD4444", "CCC3333", "AAA1111"]);
    expect(readRecentPlates("acme")[0].vehicleLabel).toBe("VW GOL");
    addRecentPlate("FFF6666", "", "acme");
    expect(readRecentPlates("acme").map((e) => e.plate)).toEqual(["FFF6666", "BBB2222", "EEE5555", "DDD4444", "CCC3333"]);
    expect(readRecentPlates("other")).toEqual([]);
    clearRecentPlates("acme");
    expect(localStorage.getItem(recentPlatesKey("acme"))).toBeNull();
  });

  it.each([
    ["not JSON", "[{"],
    ["not an array", '{"plate":"ABC1234"}'],
  ])("reads a stored text that is %s as none", (_case, text) => {
    localStorage.setItem(recentPlatesKey("acme"), text);
    expect(readRecentPlates("acme")).toEqual([]);
  });

  it("drops entries without a plate text", () => {
    localStorage.setItem(recentPlatesKey("acme"), JSON.stringify([null, { plate: " " }, { plate: 7 }, { plate: "ABC1234", vehicleLabel: 3 }]));
    expect(readRecentPlates("acme")).toEqual([{ plate: "ABC1234", vehicleLabel: "" }]);
  });
});
