// The company's branding on screen: the accent colour, the logo component and the
// window and shortcut icon.
import { useEffect, useRef, useState } from "react";
import { Link } from "react-router-dom";
import { useI18n } from "../i18n/i18n-provider";
import { useTheme } from "../components/theme-provider";
import { invoke, isDesktop } from "../host/invoke";
import { useAppData } from "./app-data-provider";
import {
  applyBrandColor,
  brandColorFor,
  COMPANY_ICON_WARNING,
  logoForTheme,
  readBrandAssetPaths,
  refreshIconAsset,
  remoteLogoFallback,
} from "./brand";
import { type CompanyRecord } from "../records/company";
import { readText } from "../records/read";
import { DEFAULT_FILTERS } from "../search/catalog-filters";
import { getCompanyDisplayName } from "./install-profile";

/** Keeps the accent colour in step with the shown company and the theme; renders nothing. */
export function BrandColorApplier() {
  const { company } = useAppData();
  const { theme } = useTheme();
  useEffect(() => {
    applyBrandColor(brandColorFor(company, theme));
  }, [company, theme]);
  return null;
}

/** Has the host put the company's icon on the window and shortcuts whenever the company changes. */
export function CompanyIconApplier() {
  const { company } = useAppData();
  const companyRef = useRef(company);
  companyRef.current = company;
  const companyId = company?.id ?? null;

  useEffect(() => {
    const shown = companyRef.current;
    if (!isDesktop() || !shown || companyId === null) return undefined;
    let current = true;
    void (async () => {
      const iconPath = await refreshIconAsset(shown).catch(() => null);
      if (!current) return;
      try {
        await invoke("refresh_company_icon", { iconPath: iconPath ?? "", displayName: getCompanyDisplayName() });
      } catch (error) {
        console.warn(COMPANY_ICON_WARNING, error);
      }
    })();
    return () => {
      current = false;
    };
  }, [companyId]);
  return null;
}

export interface CompanyLogoProps {
  company: CompanyRecord | null;
  className?: string;
  imageClassName?: string;
  showLink?: boolean;
}

/** The home screen's reset state: the whole catalogue, favourites off, no plate. */
export const HOME_RESET_STATE = { search: "", filters: { ...DEFAULT_FILTERS }, showFavorites: false, clearPlate: true };

export function CompanyLogo({
  company,
  className,
  imageClassName = "h-full w-full object-contain",
  showLink = true,
}: CompanyLogoProps) {
  const { theme } = useTheme();
  const { t } = useI18n();
  const [address, setAddress] = useState<string | null>(() => logoForTheme(company, theme));
  // Set once the remote fallback was tried: a second failure shows the name, never flapping.
  const [fallbackUsed, setFallbackUsed] = useState(false);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let current = true;
    setAddress(logoForTheme(company, theme));
    setFallbackUsed(false);
    setFailed(false);
    if (company && isDesktop() && !readText(company.logo_local) && !readText(company.logo_dark_local)) {
      void readBrandAssetPaths(company).then(
        (completed) => {
          if (current) setAddress(logoForTheme(completed, theme));
        },
        () => undefined,
      );
    }
    return () => {
      current = false;
    };
  }, [company, theme, company?.logo, company?.logo_dark, company?.logo_local, company?.logo_dark_local]);

  const onError = () => {
    const fallback = remoteLogoFallback(company, theme);
    if (!fallbackUsed && fallback && fallback !== address) {
      setFallbackUsed(true);
      setAddress(fallback);
    } else {
      setFailed(true);
    }
  };

  const name = readText(company?.nome);
  const content =
    address && !failed ? (
      <img src={address} alt={name} className={imageClassName} onError={onError} data-company-logo="" />
    ) : (
      <span
        className="block w-full truncate text-center font-bold uppercase tracking-widest text-content"
        data-company-logo-name=""
      >
        {name}
      </span>
    );

  if (!showLink) return <div className={className}>{content}</div>;
  return (
    <Link
      to="/"
      state={HOME_RESET_STATE}
      aria-label={t("common.goHome")}
      className={`flex items-center justify-center transition-opacity active:opacity-80 ${className ?? ""}`}
    >
      {content}
    </Link>
  );
}
