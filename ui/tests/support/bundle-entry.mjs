// Bundles one module into a single file the tests and benchmarks can evaluate in a page (iife)
// or import in Node (es), without the app's own Vite configuration.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { build } from "vite";

export async function bundleEntry({ entry, name, outDir, fileName, format = "iife", define = {} }) {
  await build({
    configFile: false,
    logLevel: "warn",
    define,
    build: {
      outDir,
      emptyOutDir: false,
      minify: false,
      lib: { entry, name, formats: [format], fileName: () => fileName },
    },
  });
  const path = join(outDir, fileName);
  return { path, text: () => readFileSync(path, "utf8") };
}
