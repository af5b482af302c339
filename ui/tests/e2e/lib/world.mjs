// One private world per test: its own home, XDG folders, roaming and local data folders (what
// %APPDATA% / %LOCALAPPDATA% are on Windows), an installation folder holding its own copy of
// the program, and its own D-Bus session with its own unlocked keyring. Nothing the program
// stores, and no key it keeps, reaches the developer's folders or keyring, or another test.
import { execFile, spawn } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { programPath, waitFor } from "./common.mjs";

const run = promisify(execFile);

const KEYRING_PASSWORD = "zelvo-e2e-keyring";
// What the program's encryption key is stored under (a generic credential's target and user).
const KEY_ATTRIBUTES = ["target", "cache-encryption-key.com.zelvonet.desktop", "user", "cache-encryption-key"];

// A session bus that activates nothing: no accessibility bus, settings daemon or portal is
// started behind the test's back, so nothing outlives it.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

/** Starts a child and resolves once `ready(output)` finds what it waits for in its stdout. */
function spawnUntil(command, args, options, ready, what) {
  return new Promise((done, fail) => {
    const child = spawn(command, args, options);
    let output = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error(`${what} did not start: ${output}`));
    }, 10000);
    const look = (chunk) => {
      output += chunk;
      const found = ready(output);
      if (found) {
        clearTimeout(timer);
        done({ child, found });
      }
    };
    child.stdout.on("data", look);
    child.stderr.on("data", (chunk) => (output += chunk));
    child.once("error", (error) => {
      clearTimeout(timer);
      fail(error);
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      fail(new Error(`${what} ended at start (${code}): ${output}`));
    });
  });
}

function ended(child) {
  return child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((done) => child.once("exit", done));
}

export async function makeWorld(name = "e2e") {
  const root = mkdtempSync(join(tmpdir(), `zelvo-${name}-`));
  const world = {
    root,
    home: join(root, "home"),
    configHome: join(root, "home", ".config"),
    dataHome: join(root, "home", ".local", "share"),
    cacheHome: join(root, "home", ".cache"),
    runtimeDir: join(root, "run"),
    appData: join(root, "roaming"),
    localAppData: join(root, "local"),
    installDir: join(root, "install"),
    artefacts: [],
  };
  for (const dir of [world.configHome, world.dataHome, world.cacheHome, world.appData, world.localAppData, world.installDir])
    mkdirSync(dir, { recursive: true });
  mkdirSync(world.runtimeDir, { mode: 0o700 });
  world.program = join(world.installDir, "ZelvoDesktop");
  copyFileSync(programPath, world.program);
  chmodSync(world.program, 0o755);

  const busDir = join(root, "bus");
  mkdirSync(busDir);
  const busConfig = join(root, "bus.conf");
  writeFileSync(busConfig, BUS_CONFIG.replace("@DIR@", busDir));
  const bus = await spawnUntil(
    "dbus-daemon",
    [`--config-file=${busConfig}`, "--nofork", "--print-address=1"],
    { stdio: ["ignore", "pipe", "pipe"] },
    (out) => out.match(/^(unix:\S+)$/m)?.[1],
    "the test's D-Bus session",
  );
  world.bus = bus.child;
  world.env = {
    ...process.env,
    HOME: world.home,
    XDG_CONFIG_HOME: world.configHome,
    XDG_DATA_HOME: world.dataHome,
    XDG_CACHE_HOME: world.cacheHome,
    XDG_RUNTIME_DIR: world.runtimeDir,
    APPDATA: world.appData,
    LOCALAPPDATA: world.localAppData,
    DBUS_SESSION_BUS_ADDRESS: bus.found,
    // GTK and GLib reach no desktop service the private bus does not have.
    NO_AT_BRIDGE: "1",
    GTK_A11Y: "none",
    GSETTINGS_BACKEND: "memory",
    // Nothing for the GPU shader cache to write after the program ends.
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  // ZELVO_DEV_URL stays: a development build then shows the page being worked on (a page
  // served by `vite preview`), a release build ignores it.
  for (const inherited of ["GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "DBUS_SESSION_BUS_PID"])
    delete world.env[inherited];

  // The keyring daemon answers the Secret Service on the private bus, unlocked with a
  // password of the test's own, its files in the test's home.
  const keyring = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env: world.env,
    stdio: ["pipe", "pipe", "pipe"],
  });
  keyring.stdin.end(KEYRING_PASSWORD);
  world.keyring = keyring;
  await waitFor(async () => {
    const { stdout } = await run("gdbus", ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"], { env: world.env });
    return stdout.includes("true");
  }, "the test's keyring", 10000);
  return world;
}

/** Stops the world's bus and keyring and removes its folders. */
export async function removeWorld(world) {
  for (const child of [world.keyring, world.bus]) {
    if (!child) continue;
    child.kill("SIGTERM");
    await ended(child);
  }
  // The program's web processes may still be writing their caches for a moment after it ends.
  rmSync(world.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

/** The stored encryption key (base64 text), or null when the keyring holds none. */
export async function storedKey(world) {
  try {
    const { stdout } = await run("secret-tool", ["lookup", ...KEY_ATTRIBUTES], { env: world.env });
    return stdout.trim() || null;
  } catch {
    return null;
  }
}

export async function deleteKey(world) {
  await run("secret-tool", ["clear", ...KEY_ATTRIBUTES], { env: world.env });
}

/** Locks every collection: the next key lookup meets a locked keyring. */
export async function lockKeyring(world) {
  await run(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
      "--method", "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"],
    { env: world.env },
  );
}

/** Writes company-profile.json beside the world's program. */
export function writeSidecar(world, profile) {
  writeFileSync(join(world.installDir, "company-profile.json"), typeof profile === "string" ? profile : JSON.stringify(profile));
}

/** Makes a fake browser the world's default handler for web addresses; returns the file it writes. */
export function useFakeBrowser(world) {
  const opened = join(world.root, "opened.txt");
  mkdirSync(join(world.dataHome, "applications"), { recursive: true });
  writeFileSync(
    join(world.dataHome, "applications", "fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=sh -c 'echo "$1" >> ${opened}' sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(world.configHome, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n",
  );
  return opened;
}
