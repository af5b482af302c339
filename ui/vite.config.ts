import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

// The build settings have one source of truth shared with the host build.
const settingsFile =
  process.env.ZELVO_BUILD_SETTINGS ?? resolve(__dirname, "../config/build-settings.json");
const settings = JSON.parse(readFileSync(settingsFile, "utf8"));

export default defineConfig({
  plugins: [react(), tailwindcss()],
  define: {
    __ZELVO_SETTINGS__: JSON.stringify(settings),
  },
  publicDir: "public",
  // In development the desktop program serves these files under its own scheme, so the hot
  // reload socket must name the server explicitly.
  server: { port: 1420, strictPort: true, hmr: { protocol: "ws", host: "localhost", port: 1420, clientPort: 1420 } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Everything is embedded in the executable; one chunk per entry keeps lookups trivial.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
