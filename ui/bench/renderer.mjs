// The renderer an ordinary start of the program uses on this machine. Under WebDriver the
// program keeps WebKit's own choice (its shared-memory renderer makes WebDriver screenshots
// hang), so a benchmark asks for the users' one explicitly: without a GPU render node, the
// shared-memory renderer.
import { existsSync, readdirSync } from "node:fs";

export function usersRendererEnv() {
  const gpu = existsSync("/dev/dri") && readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  return gpu ? {} : { WEBKIT_DISABLE_DMABUF_RENDERER: "1" };
}
