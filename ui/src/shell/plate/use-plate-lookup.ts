// The plate lookup of one screen: the dialog's text, the lookup under way, its error, the
// vehicle found (pending until applied) and the vehicle last applied to the filters.
import { useCallback, useRef, useState } from "react";
import { useToast } from "../../components/toast-provider";
import { useI18n } from "../../i18n/i18n-provider";
import { useNetwork } from "../../data/network-provider";
import type { ProductRecord } from "../../records/product";
import {
  addRecentPlate,
  deriveVehicleFilters,
  normalizePlate,
  OFFLINE_MESSAGE,
  PLATE_LOOKUP_FAILED_MESSAGE,
  requestVehicle,
  vehicleLabel,
  type PlateRequestOptions,
  type PlateVehicle,
  type VehicleFilters,
} from "../../data/plate-lookup";

export type LookupOutcome = { ok: true; vehicle: PlateVehicle; filters: VehicleFilters } | { ok: false };

export interface PlateLookup {
  plate: string;
  loading: boolean;
  error: string | null;
  vehicle: PlateVehicle | null;
  filters: VehicleFilters | null;
  identified: PlateVehicle | null;
  setPlate: (text: string) => void;
  lookUp: (plate?: string) => Promise<LookupOutcome>;
  /** Applies the given (or the pending) vehicle and filters; false when there are none. */
  apply: (vehicle?: PlateVehicle, filters?: VehicleFilters) => boolean;
  newLookup: () => void;
  clear: () => void;
}

/** Offered only in Portuguese and while online. */
export function usePlateAvailable(): boolean {
  const { locale } = useI18n();
  const { isOnline } = useNetwork();
  return locale === "pt" && isOnline;
}

export interface PlateLookupOptions {
  /** The whole catalogue: the vehicle's filters are read from its options. */
  products: readonly ProductRecord[];
  isOnline: boolean;
  /** Receives the application filters to set; the screen keeps its other filters. */
  onApply: (filters: VehicleFilters) => void;
  /** The server request (replaced in tests). */
  request?: (plate: string, options?: PlateRequestOptions) => Promise<PlateVehicle>;
}

export function usePlateLookup({ products, isOnline, onApply, request = requestVehicle }: PlateLookupOptions): PlateLookup {
  const { showToast } = useToast();
  const [plate, setPlateText] = useState("");
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<{ vehicle: PlateVehicle; filters: VehicleFilters } | null>(null);
  const [identified, setIdentified] = useState<PlateVehicle | null>(null);
  // Read by the callbacks at call time, so a lookup started from the overlay and applied
  // right after sees the same state.
  const latest = useRef({ plate, pending, products, isOnline, onApply });
  latest.current = { plate, pending, products, isOnline, onApply };

  const setPlate = useCallback((text: string) => {
    setPlateText(text);
    setPending(null);
    setError(null);
  }, []);

  const lookUp = useCallback(
    async (given?: string): Promise<LookupOutcome> => {
      const normalized = normalizePlate(given ?? latest.current.plate);
      if (normalized === "") return { ok: false };
      if (!latest.current.isOnline) {
        showToast(OFFLINE_MESSAGE);
        return { ok: false };
      }
      setLoading(true);
      setError(null);
      setPending(null);
      try {
        const vehicle = await request(normalized);
        const filters = deriveVehicleFilters(latest.current.products, vehicle);
        // A server that leaves the plate out still found the one asked for.
        const returned = normalizePlate(vehicle.placa) || normalized;
        setPlateText(returned);
        setPending({ vehicle, filters });
        addRecentPlate(returned, vehicleLabel(vehicle));
        return { ok: true, vehicle, filters };
      } catch (failure) {
        setPending(null);
        const message = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
        setError(message || PLATE_LOOKUP_FAILED_MESSAGE);
        return { ok: false };
      } finally {
        setLoading(false);
      }
    },
    [request, showToast],
  );

  const apply = useCallback((vehicle?: PlateVehicle, filters?: VehicleFilters): boolean => {
    const chosenVehicle = vehicle ?? latest.current.pending?.vehicle;
    const chosenFilters = filters ?? latest.current.pending?.filters;
    if (!chosenVehicle || !chosenFilters) return false;
    latest.current.onApply(chosenFilters);
    setIdentified(chosenVehicle);
    setError(null);
    return true;
  }, []);

  const newLookup = useCallback(() => {
    setPlateText("");
    setError(null);
    setPending(null);
  }, []);

  const clear = useCallback(() => {
    newLookup();
    setIdentified(null);
  }, [newLookup]);

  return {
    plate,
    loading,
    error,
    vehicle: pending?.vehicle ?? null,
    filters: pending?.filters ?? null,
    identified,
    setPlate,
    lookUp,
    apply,
    newLookup,
    clear,
  };
}
