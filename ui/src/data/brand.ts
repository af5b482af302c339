// The company's branding in the page: accent colour per theme, the logo address per
// theme, and the logo, dark logo and icon files kept in the host's brand asset store.
import { bytesToJson, invoke, isDesktop } from "../host/invoke";
import { companyIconSource, readBrandColor, type CompanyRecord } from "../records/company";
import { readText } from "../records/read";
import { isForcedOffline, isOnlineNow } from "./connectivity";
import { downloadBytes, imageExtension, toDisplayUrl } from "./image-cache";
import { getCompanySlug } from "./install-profile";

export type BrandTheme = "light" | "dark";
export type BrandAssetKind = "logo" | "logo_dark" | "icon";

export const ACCENT_PROPERTY = "--color-cta";

/** The accent colour a company asks for in a theme, or null for the style sheet's own. */
export function brandColorFor(company: CompanyRecord | null | undefined, theme: BrandTheme): string | null {
  if (!company) return null;
  if (theme === "dark") return readBrandColor(company.empresa_cor_dark) ?? readBrandColor(company.empresa_cor);
  return readBrandColor(company.empresa_cor);
}

export function applyBrandColor(color: string | null): void {
  const style = document.documentElement.style;
  if (color) style.setProperty(ACCENT_PROPERTY, color);
  else style.removeProperty(ACCENT_PROPERTY);
}

function present(value: unknown): string | null {
  const text = readText(value);
  return text === "" ? null : text;
}

/** The logo to show in a theme: a local copy first, the server's address only when online is allowed. */
export function logoForTheme(company: CompanyRecord | null | undefined, theme: BrandTheme): string | null {
  if (!company) return null;
  const light = present(company.logo_local);
  const dark = present(company.logo_dark_local);
  const local = theme === "dark" ? (dark ?? light) : (light ?? dark);
  if (local) return toDisplayUrl(local);
  if (isForcedOffline()) return null;
  if (theme === "dark") return present(company.logo_dark) ?? present(company.logo);
  return present(company.logo);
}

/** The address the logo falls back to once when the shown one fails to load. */
export function remoteLogoFallback(company: CompanyRecord | null | undefined, theme: BrandTheme): string | null {
  if (!company) return null;
  if (theme === "dark" && present(company.logo_dark)) return present(company.logo_dark);
  return present(company.logo) ?? present(company.logo_dark);
}

/** The extension handed to the host for an asset address: without its dot, "png" by default. */
export function brandAssetExtension(address: string): string {
  return imageExtension(address, ".png").slice(1);
}

async function storedAssetPath(slug: string, kind: BrandAssetKind): Promise<string | null> {
  if (!isDesktop()) return null;
  return invoke<string | null>("get_company_brand_asset_path", { slug, kind });
}

/**
 * The stored path of one asset, after downloading a fresh copy when asked to. A failed
 * download or save keeps the stored copy; a failed lookup fails the whole operation.
 */
export async function refreshBrandAsset(
  slug: string,
  kind: BrandAssetKind,
  address: unknown,
  refresh: boolean,
): Promise<string | null> {
  const stored = await storedAssetPath(slug, kind);
  const url = readText(address);
  if (!refresh || url === "") return stored;
  if (!isDesktop()) return stored;
  const bytes = await downloadBytes(url);
  if (!bytes) return stored;
  try {
    return await invoke<string>("save_company_brand_asset", {
      slug,
      kind,
      extension: brandAssetExtension(url),
      data: bytesToJson(bytes),
    });
  } catch (error) {
    console.warn(`Falha ao salvar ${kind} localmente`, error);
    return stored;
  }
}

async function onlineForBranding(): Promise<boolean> {
  if (isForcedOffline()) return false;
  try {
    return await isOnlineNow();
  } catch {
    return false;
  }
}

function withLogoPaths(company: CompanyRecord, logo: string | null, logoDark: string | null): CompanyRecord {
  return {
    ...company,
    logo_local: logo ?? present(company.logo_local) ?? null,
    logo_dark_local: logoDark ?? present(company.logo_dark_local) ?? null,
  };
}

/** Downloads the logos into the brand store (when forced, or when online) and records their paths. */
export async function refreshBrandAssets(
  company: CompanyRecord,
  options: { force?: boolean } = {},
): Promise<CompanyRecord> {
  const slug = getCompanySlug();
  // The check is made even when forced, as the server is asked either way.
  const online = await onlineForBranding();
  const refresh = options.force === true || online;
  const [logo, logoDark] = await Promise.all([
    refreshBrandAsset(slug, "logo", company.logo, refresh),
    refreshBrandAsset(slug, "logo_dark", present(company.logo_dark) ?? company.logo, refresh),
  ]);
  return withLogoPaths(company, logo, logoDark);
}

/** The logo paths already in the brand store, without any download. */
export async function readBrandAssetPaths(company: CompanyRecord): Promise<CompanyRecord> {
  const slug = getCompanySlug();
  const [logo, logoDark] = await Promise.all([storedAssetPath(slug, "logo"), storedAssetPath(slug, "logo_dark")]);
  return withLogoPaths(company, logo, logoDark);
}

/** The local path of the company's icon image, refreshed from the server when online. */
export async function refreshIconAsset(company: CompanyRecord): Promise<string | null> {
  if (!isDesktop()) return null;
  const refresh = await onlineForBranding();
  return refreshBrandAsset(getCompanySlug(), "icon", companyIconSource(company) ?? "", refresh);
}

export const COMPANY_ICON_WARNING = "Não foi possível aplicar o ícone da empresa:";
