// The plate dialog: a field drawn as a Brazilian plate with the recent plates above it, the
// lookup, its error, and the vehicle found with the two ways on. Only its close button
// closes it (neither Escape nor the backdrop).
import { Car, CheckCircle2, Loader2, Search } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { Modal, ModalCloseButton } from "../../components/modal";
import { useI18n } from "../../i18n/i18n-provider";
import { clearRecentPlates, readRecentPlates, vehicleLabel, type PlateVehicle, type RecentPlate } from "../../data/plate-lookup";
import type { PlateLookup } from "./use-plate-lookup";

export const PLATE_DIALOG_LEVEL = 120;
const POPUP_CLOSE_DELAY_MS = 120;

const shown = (value: string | undefined) => {
  const text = (value ?? "").trim().toUpperCase();
  return text === "" ? "-" : text;
};

function VehicleFields({ vehicle }: { vehicle: PlateVehicle }) {
  const { t } = useI18n();
  const rows: [string, string | undefined][] = [
    [t("vehicle.fields.brand"), vehicle.marca || vehicle.montadora],
    [t("vehicle.fields.modelYear"), vehicle.anoModelo || vehicle.ano],
    [t("vehicle.fields.model"), vehicle.modelo],
    [t("vehicle.fields.manufactureYear"), vehicle.anoFabricacao || vehicle.ano],
    [t("vehicle.fields.color"), vehicle.cor],
    [t("vehicle.fields.displacement"), vehicle.cilindrada],
  ];
  return (
    <dl className="grid grid-cols-1 gap-x-4 gap-y-2 sm:grid-cols-2" data-testid="plate-vehicle">
      {rows.map(([label, value]) => (
        <div key={label} className="flex justify-between gap-2 rounded-md bg-surface-muted px-3 py-2 text-sm">
          <dt className="text-content-secondary">{label}</dt>
          <dd className="font-semibold text-content">{shown(value)}</dd>
        </div>
      ))}
      <div className="flex justify-between gap-2 rounded-md bg-surface-muted px-3 py-2 text-sm sm:col-span-2">
        <dt className="text-content-secondary">{t("vehicle.fields.chassis")}</dt>
        <dd className="font-semibold text-content">{shown(vehicle.chassi)}</dd>
      </div>
    </dl>
  );
}

function BrazilFlag() {
  return (
    <svg width="16" height="11" viewBox="0 0 16 11" aria-hidden="true">
      <rect width="16" height="11" fill="#009c3b" />
      <path d="M8 1.2 14.6 5.5 8 9.8 1.4 5.5Z" fill="#ffdf00" />
      <circle cx="8" cy="5.5" r="2.4" fill="#002776" />
    </svg>
  );
}

export interface PlateDialogProps {
  open: boolean;
  onClose: () => void;
  lookup: PlateLookup;
}

export function PlateDialog({ open, onClose, lookup }: PlateDialogProps) {
  const { t } = useI18n();
  const [popupOpen, setPopupOpen] = useState(false);
  const [recent, setRecent] = useState<RecentPlate[]>([]);
  const fieldArea = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );
  useEffect(() => {
    if (!open) setPopupOpen(false);
  }, [open]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void lookup.lookUp();
  };
  const choose = (plate: string) => {
    setPopupOpen(false);
    lookup.setPlate(plate);
    void lookup.lookUp(plate);
  };
  const onBlur = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => {
      if (!fieldArea.current?.contains(document.activeElement)) setPopupOpen(false);
    }, POPUP_CLOSE_DELAY_MS);
  };

  return (
    <Modal open={open} onClose={onClose} dismissible={false} stackLevel={PLATE_DIALOG_LEVEL} ariaLabel={t("vehicle.lookupTitle")} className="max-w-[36rem]">
      <div className="relative overflow-y-auto p-6">
        <ModalCloseButton onClose={onClose} className="absolute right-4 top-4" />
        <div className="flex flex-col items-center gap-2 text-center">
          <span className="flex h-12 w-12 items-center justify-center rounded-full bg-accent/10 text-accent">
            <Car size={24} />
          </span>
          <h2 className="text-lg font-bold text-content">{t("vehicle.lookupTitle")}</h2>
          <p className="text-sm text-content-secondary">{t("vehicle.lookupDescription")}</p>
        </div>

        <form onSubmit={submit} className="mt-5 flex flex-col items-center gap-3">
          <div ref={fieldArea} className="relative w-full max-w-[320px]" onBlur={onBlur}>
            {popupOpen && (
              <div className="absolute bottom-full left-0 right-0 z-10 mb-2 rounded-lg border border-border-subtle bg-card p-2 shadow-xl" data-testid="recent-plates">
                <div className="flex items-center justify-between px-2 pb-1 text-xs font-semibold text-content-secondary">
                  <span>{t("topBar.recentPlates")}</span>
                  <button
                    type="button"
                    className="text-accent hover:underline"
                    onClick={() => {
                      clearRecentPlates();
                      setRecent([]);
                    }}
                  >
                    Limpar
                  </button>
                </div>
                {recent.length === 0 ? (
                  <p className="px-2 py-1 text-sm text-content-tertiary">{t("topBar.noRecentPlates")}</p>
                ) : (
                  <ul>
                    {recent.map((entry) => (
                      <li key={entry.plate}>
                        <button
                          type="button"
                          className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-surface-muted"
                          onClick={() => choose(entry.plate)}
                        >
                          <Car size={14} className="shrink-0 text-content-tertiary" />
                          <span className="font-bold">{entry.plate}</span>
                          {entry.vehicleLabel && <span className="truncate text-content-secondary"> — {entry.vehicleLabel}</span>}
                        </button>
                      </li>
                    ))}
                  </ul>
                )}
              </div>
            )}
            <div className="overflow-hidden rounded-lg border-2 border-neutral-800 bg-white shadow-sm">
              <div className="flex items-center justify-center gap-2 bg-[#003399] py-0.5 text-[11px] font-bold tracking-[0.3em] text-white">
                <span>{t("vehicle.plateCountry")}</span>
                <BrazilFlag />
              </div>
              <div className="flex items-stretch">
                <span className="flex items-center bg-[#003399]/10 px-2 text-xs font-bold text-[#003399]">{t("vehicle.platePrefix")}</span>
                <input
                  aria-label={t("vehicle.lookupTitle")}
                  value={lookup.plate}
                  maxLength={8}
                  placeholder="ABC1D23"
                  disabled={lookup.loading}
                  autoComplete="off"
                  spellCheck={false}
                  onChange={(event) => lookup.setPlate(event.target.value.toUpperCase())}
                  onFocus={() => {
                    setRecent(readRecentPlates());
                    setPopupOpen(true);
                  }}
                  className="w-full bg-transparent py-2 text-center text-3xl font-bold uppercase tracking-[0.15em] text-neutral-900 outline-none placeholder:text-neutral-300"
                />
              </div>
            </div>
          </div>

          <button
            type="submit"
            disabled={lookup.loading}
            className="flex items-center gap-2 rounded-lg bg-accent px-5 py-2 text-sm font-semibold text-white transition-opacity hover:opacity-90 disabled:opacity-60"
          >
            {lookup.loading ? <Loader2 size={16} className="animate-spin" /> : <Search size={16} />}
            {lookup.loading ? t("topBar.consultingPlate") : t("vehicle.searchVehicle")}
          </button>
        </form>

        {lookup.error && (
          <p role="alert" className="mt-4 rounded-lg border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300">
            {lookup.error}
          </p>
        )}

        {lookup.vehicle && (
          <div className="mt-5 flex flex-col gap-3">
            <p className="flex items-center gap-2 font-semibold text-green-600">
              <CheckCircle2 size={18} />
              {t("vehicle.vehicleFound")}
            </p>
            <VehicleFields vehicle={lookup.vehicle} />
            <div className="flex flex-wrap justify-end gap-2 pt-1">
              <button type="button" onClick={lookup.newLookup} className="rounded-lg border border-border-subtle px-4 py-2 text-sm font-medium text-content hover:bg-surface-muted">
                {t("vehicle.newLookup")}
              </button>
              <button
                type="button"
                onClick={() => {
                  if (lookup.apply()) onClose();
                }}
                className="rounded-lg bg-accent px-4 py-2 text-sm font-semibold text-white hover:opacity-90"
              >
                {t("vehicle.viewCompatibleProducts")}
              </button>
            </div>
          </div>
        )}
      </div>
    </Modal>
  );
}

/** Under the top bar while plate search is offered and a vehicle was applied. */
export function IdentifiedVehicleBar({ vehicle, available }: { vehicle: PlateVehicle | null; available: boolean }) {
  const { t } = useI18n();
  if (!vehicle || !available) return null;
  return (
    <div className="flex items-center gap-2 border-b border-border-subtle bg-accent/5 px-4 py-1.5 text-sm" data-testid="identified-vehicle">
      <Car size={16} className="text-accent" />
      <span className="hidden text-content-secondary sm:inline">{t("vehicle.identified")}</span>
      <strong className="uppercase text-content">{vehicleLabel(vehicle)}</strong>
    </div>
  );
}
