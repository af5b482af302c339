import { describe, expect, it, vi } from "vitest";
import {
  createProfileResolver,
  PROFILE_NOT_FOUND_MESSAGE,
  PROFILE_NOT_RESOLVED_MESSAGE,
  SIDECAR_WRITE_WARNING,
} from "./install-profile";

type Answers = Partial<Record<string, unknown | ((args: Record<string, unknown>) => unknown)>>;

/** A fake host: each command answers from the table; a thrown text is a rejection. */
function fakeHost(answers: Answers) {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push([command, args]);
    const answer = answers[command];
    const value = typeof answer === "function" ? answer(args) : answer;
    if (value instanceof Rejection) throw value.text;
    return value ?? null;
  });
  return { invoke: invoke as never, calls };
}

class Rejection {
  constructor(readonly text: string) {}
}

const DEFAULT = { slug: "rodaforte", displayName: "Roda Forte Autopeças" };
const EMPTY_DEFAULT = { slug: "", displayName: "" };
const stored = (slug: string, displayName: string) => JSON.stringify({ slug, displayName });

describe("profile resolution order", () => {
  it.each([
    {
      name: "a sidecar with blanks wins and is stored trimmed, not rewritten",
      defaultProfile: DEFAULT,
      answers: { read_install_sidecar_profile: { slug: "  acme ", displayName: " Acme Peças  " } },
      profile: { slug: "acme", displayName: "Acme Peças" },
      calls: [
        ["read_install_sidecar_profile", {}],
        ["save_app_cache", { key: "install_profile", payload: stored("acme", "Acme Peças") }],
      ],
    },
    {
      name: "a sidecar with a blank display name is ignored for the build default",
      defaultProfile: DEFAULT,
      answers: { read_install_sidecar_profile: { slug: "acme", displayName: "  " } },
      profile: DEFAULT,
      calls: [
        ["read_install_sidecar_profile", {}],
        ["write_install_sidecar_profile", DEFAULT],
        ["save_app_cache", { key: "install_profile", payload: stored(DEFAULT.slug, DEFAULT.displayName) }],
      ],
    },
    {
      name: "with no build default the stored copy answers and nothing is written",
      defaultProfile: EMPTY_DEFAULT,
      answers: { get_app_cache: stored(" beta ", "Beta") },
      profile: { slug: "beta", displayName: "Beta" },
      calls: [
        ["read_install_sidecar_profile", {}],
        ["get_app_cache", { key: "install_profile" }],
      ],
    },
    {
      name: "a stored copy that is not JSON falls through to the recovery",
      defaultProfile: EMPTY_DEFAULT,
      answers: {
        get_app_cache: "{not json",
        recover_install_profile_from_cache: { slug: "gama", displayName: "Gama " },
      },
      profile: { slug: "gama", displayName: "Gama" },
      calls: [
        ["read_install_sidecar_profile", {}],
        ["get_app_cache", { key: "install_profile" }],
        ["recover_install_profile_from_cache", {}],
        ["write_install_sidecar_profile", { slug: "gama", displayName: "Gama" }],
        ["save_app_cache", { key: "install_profile", payload: stored("gama", "Gama") }],
      ],
    },
    {
      name: "a stored copy missing a member falls through too",
      defaultProfile: null,
      answers: {
        get_app_cache: JSON.stringify({ slug: "beta" }),
        recover_install_profile_from_cache: { slug: "gama", displayName: "Gama" },
      },
      profile: { slug: "gama", displayName: "Gama" },
      calls: [
        ["read_install_sidecar_profile", {}],
        ["get_app_cache", { key: "install_profile" }],
        ["recover_install_profile_from_cache", {}],
        ["write_install_sidecar_profile", { slug: "gama", displayName: "Gama" }],
        ["save_app_cache", { key: "install_profile", payload: stored("gama", "Gama") }],
      ],
    },
  ])("$name", async ({ defaultProfile, answers, profile, calls }) => {
    const host = fakeHost(answers);
    const resolver = createProfileResolver({ invoke: host.invoke, isDesktop: () => true, defaultProfile });
    await expect(resolver.initInstallProfile()).resolves.toEqual(profile);
    expect(host.calls).toEqual(calls);
    expect(resolver.getInstallProfile()).toEqual(profile);
  });
});

describe("profile resolution failures", () => {
  it("ends with the not-found message when no source yields a profile", async () => {
    const host = fakeHost({ get_app_cache: null, recover_install_profile_from_cache: null });
    const resolver = createProfileResolver({ invoke: host.invoke, isDesktop: () => true, defaultProfile: EMPTY_DEFAULT });
    await expect(resolver.initInstallProfile()).rejects.toThrow(PROFILE_NOT_FOUND_MESSAGE);
    expect(() => resolver.getInstallProfile()).toThrow(PROFILE_NOT_RESOLVED_MESSAGE);
  });

  it("goes on after a refused sidecar write, warning with the host's text", async () => {
    const host = fakeHost({ write_install_sidecar_profile: new Rejection("Permission denied") });
    const warn = vi.fn();
    const resolver = createProfileResolver({ invoke: host.invoke, isDesktop: () => true, defaultProfile: DEFAULT, warn });
    await expect(resolver.initInstallProfile()).resolves.toEqual(DEFAULT);
    expect(warn).toHaveBeenCalledWith(SIDECAR_WRITE_WARNING, "Permission denied");
    expect(host.calls.at(-1)?.[0]).toBe("save_app_cache");
  });

  it.each([
    ["read_install_sidecar_profile", DEFAULT],
    ["save_app_cache", DEFAULT],
    ["get_app_cache", EMPTY_DEFAULT],
    ["recover_install_profile_from_cache", EMPTY_DEFAULT],
  ])("a rejected %s ends resolution with its text", async (command, defaultProfile) => {
    const host = fakeHost({ [command]: new Rejection("Chave de criptografia local inválida.") });
    const resolver = createProfileResolver({ invoke: host.invoke, isDesktop: () => true, defaultProfile });
    await expect(resolver.initInstallProfile()).rejects.toBe("Chave de criptografia local inválida.");
    expect(() => resolver.getInstallProfile()).toThrow(PROFILE_NOT_RESOLVED_MESSAGE);
  });
});

describe("profile lifetime and browser mode", () => {
  it("answers later calls from memory, with no host calls", async () => {
    const host = fakeHost({ read_install_sidecar_profile: DEFAULT });
    const resolver = createProfileResolver({ invoke: host.invoke, isDesktop: () => true, defaultProfile: DEFAULT });
    const [first, second] = await Promise.all([resolver.initInstallProfile(), resolver.initInstallProfile()]);
    const count = host.calls.length;
    expect(await resolver.initInstallProfile()).toBe(first);
    expect(second).toBe(first);
    expect(host.calls.length).toBe(count);
    expect(count).toBe(2);
  });

  it("uses the build default slug for both members in a browser, calling nothing", async () => {
    const host = fakeHost({});
    const resolver = createProfileResolver({ invoke: host.invoke, isDesktop: () => false, defaultProfile: { slug: " dravex ", displayName: "Dravex" } });
    expect(resolver.getInstallProfile()).toEqual({ slug: "dravex", displayName: "dravex" });
    await expect(resolver.initInstallProfile()).resolves.toEqual({ slug: "dravex", displayName: "dravex" });
    expect(host.calls).toEqual([]);
  });
});
