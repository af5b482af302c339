// Which company this installation serves. Resolved once before the first screen, from
// the sidecar file, the build's default, the stored copy or the host's recovery, in
// that order; the answer is written back where it was missing and never changes.
import { invoke as hostInvoke, isDesktop as hostIsDesktop } from "../host/invoke";
import { buildSettings } from "../build-settings";

export interface InstallProfile {
  slug: string;
  displayName: string;
}

export const INSTALL_PROFILE_KEY = "install_profile";
export const PROFILE_NOT_FOUND_MESSAGE =
  "Perfil de instalação não encontrado. Reinstale o aplicativo pelo instalador da sua empresa.";
export const PROFILE_NOT_RESOLVED_MESSAGE = "initInstallProfile() deve ser chamado antes de usar o perfil.";
export const SIDECAR_WRITE_WARNING = "Não foi possível gravar company-profile.json na pasta de instalação:";

/** A value read as a profile: both members texts, non-blank after trimming; else null. */
export function readProfile(value: unknown): InstallProfile | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const { slug, displayName } = value as Record<string, unknown>;
  if (typeof slug !== "string" || typeof displayName !== "string") return null;
  const profile = { slug: slug.trim(), displayName: displayName.trim() };
  return profile.slug !== "" && profile.displayName !== "" ? profile : null;
}

/** The stored copy's text read as a profile; anything that is not such JSON is no copy. */
export function parseStoredProfile(text: unknown): InstallProfile | null {
  if (typeof text !== "string") return null;
  try {
    return readProfile(JSON.parse(text));
  } catch {
    return null;
  }
}

export interface ProfileResolverDeps {
  invoke: <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
  isDesktop: () => boolean;
  defaultProfile: { slug?: string; displayName?: string } | null | undefined;
  warn?: (...values: unknown[]) => void;
}

export interface ProfileResolver {
  initInstallProfile(): Promise<InstallProfile>;
  getInstallProfile(): InstallProfile;
}

export function createProfileResolver(deps: ProfileResolverDeps): ProfileResolver {
  let resolved: InstallProfile | null = null;
  let pending: Promise<InstallProfile> | null = null;
  const warn = deps.warn ?? ((...values: unknown[]) => console.warn(...values));

  function browserProfile(): InstallProfile {
    const slug = typeof deps.defaultProfile?.slug === "string" ? deps.defaultProfile.slug.trim() : "";
    if (slug === "") throw new Error(PROFILE_NOT_FOUND_MESSAGE);
    return { slug, displayName: slug };
  }

  async function saveStoredCopy(profile: InstallProfile): Promise<void> {
    await deps.invoke("save_app_cache", {
      key: INSTALL_PROFILE_KEY,
      payload: JSON.stringify({ slug: profile.slug, displayName: profile.displayName }),
    });
  }

  async function writeSidecar(profile: InstallProfile): Promise<void> {
    try {
      await deps.invoke("write_install_sidecar_profile", {
        slug: profile.slug,
        displayName: profile.displayName,
      });
    } catch (error) {
      // A read-only installation folder must not stop the program.
      warn(SIDECAR_WRITE_WARNING, error);
    }
  }

  async function resolve(): Promise<InstallProfile> {
    const sidecar = readProfile(await deps.invoke("read_install_sidecar_profile", {}));
    if (sidecar) {
      await saveStoredCopy(sidecar);
      return sidecar;
    }
    const builtIn = readProfile(deps.defaultProfile);
    if (builtIn) {
      await writeSidecar(builtIn);
      await saveStoredCopy(builtIn);
      return builtIn;
    }
    const stored = parseStoredProfile(await deps.invoke("get_app_cache", { key: INSTALL_PROFILE_KEY }));
    if (stored) return stored;
    const recovered = readProfile(await deps.invoke("recover_install_profile_from_cache", {}));
    if (recovered) {
      await writeSidecar(recovered);
      await saveStoredCopy(recovered);
      return recovered;
    }
    throw new Error(PROFILE_NOT_FOUND_MESSAGE);
  }

  return {
    async initInstallProfile() {
      if (resolved) return resolved;
      if (!deps.isDesktop()) {
        resolved = browserProfile();
        return resolved;
      }
      // One resolution at a time; a failed one may be tried again.
      pending ??= resolve().then(
        (profile) => {
          resolved = profile;
          pending = null;
          return profile;
        },
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
    getInstallProfile() {
      if (resolved) return resolved;
      if (!deps.isDesktop()) return browserProfile();
      throw new Error(PROFILE_NOT_RESOLVED_MESSAGE);
    },
  };
}

const processResolver = createProfileResolver({
  invoke: hostInvoke,
  isDesktop: hostIsDesktop,
  defaultProfile: buildSettings.defaultProfile,
});

export function initInstallProfile(): Promise<InstallProfile> {
  return processResolver.initInstallProfile();
}

export function getInstallProfile(): InstallProfile {
  return processResolver.getInstallProfile();
}

export function getCompanySlug(): string {
  return getInstallProfile().slug;
}

export function getCompanyDisplayName(): string {
  return getInstallProfile().displayName;
}
