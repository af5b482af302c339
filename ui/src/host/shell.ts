// Shell services the page uses directly (window title, version, opener, process).
import { invoke, isDesktop } from "./invoke";

export async function setWindowTitle(title: string): Promise<void> {
  if (isDesktop()) await invoke("plugin:window|set_title", { title });
  else document.title = title;
}

export async function getAppVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

/** Opens an address in the default program; the host accepts mailto, tel and http(s) only. */
export async function openExternal(url: string): Promise<void> {
  if (isDesktop()) await invoke("plugin:opener|open_url", { url });
  else window.open(url, "_blank", "noopener");
}

export async function exitApp(code = 0): Promise<void> {
  await invoke("plugin:process|exit", { code });
}

export async function relaunch(): Promise<void> {
  await invoke("plugin:process|restart", {});
}
