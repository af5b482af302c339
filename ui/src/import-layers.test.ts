// The page's areas import one way: shared modules (host, i18n, components, records,
// search) → data → shell → screens (browse, product, export, account) → app → main.
// A module may import its own layer or a lower one, never a higher one. records/ and
// search/ stay React-free, and production code never reaches into the test helpers.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";

const LAYERS: Record<string, number> = {
  host: 0,
  i18n: 0,
  components: 0,
  records: 0,
  search: 0,
  "build-settings.ts": 0,
  "index.css": 0,
  data: 1,
  shell: 2,
  browse: 3,
  product: 3,
  export: 3,
  account: 3,
  app: 4,
  "main.tsx": 5,
  "import-layers.test.ts": 5,
};

const REACT_FREE = new Set(["records", "search"]);
const REACT_MODULES = /^(react|react-dom|react-router-dom)(\/|$)/;

export interface SourceFile {
  /** Path relative to the source root, "/"-separated. */
  path: string;
  text: string;
}

function importSpecifiers(text: string): string[] {
  const specifiers: string[] = [];
  const pattern = /(?:\bfrom\s*|\bimport\s*\(?\s*)["']([^"']+)["']/g;
  for (const match of text.matchAll(pattern)) specifiers.push(match[1]);
  return specifiers;
}

const areaOf = (path: string) => path.split("/")[0];
const isTest = (path: string) => /\.test\.tsx?$/.test(path);

/** Every broken rule, one line each; empty when the layout holds. */
export function layerViolations(files: readonly SourceFile[]): string[] {
  const problems: string[] = [];
  for (const file of files) {
    const area = areaOf(file.path);
    const layer = LAYERS[area];
    if (layer === undefined) {
      problems.push(`${file.path}: area "${area}" has no layer; give it one in import-layers.test.ts`);
      continue;
    }
    for (const specifier of importSpecifiers(file.text)) {
      if (!specifier.startsWith(".")) {
        if (REACT_FREE.has(area) && !isTest(file.path) && REACT_MODULES.test(specifier)) {
          problems.push(`${file.path}: ${area}/ is React-free but imports ${specifier}`);
        }
        continue;
      }
      const target = join(dirname(file.path), specifier).split(sep).join("/");
      if (target.startsWith("..")) {
        if (!isTest(file.path)) problems.push(`${file.path}: production code imports ${specifier} outside src`);
        continue;
      }
      const targetArea = areaOf(target);
      const targetLayer = LAYERS[targetArea];
      if (targetLayer === undefined) continue; // reported where that file itself is checked
      if (targetLayer > layer) problems.push(`${file.path}: ${area}/ may not import ${targetArea}/ (${specifier})`);
      if (REACT_FREE.has(area) && !isTest(file.path) && target.endsWith(".tsx")) {
        problems.push(`${file.path}: ${area}/ is React-free but imports ${specifier}`);
      }
    }
  }
  return problems;
}

function sourceFiles(root: string): SourceFile[] {
  const files: SourceFile[] = [];
  const visit = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const full = join(dir, name);
      if (statSync(full).isDirectory()) visit(full);
      else if (/\.(ts|tsx|css)$/.test(name)) {
        files.push({ path: relative(root, full).split(sep).join("/"), text: readFileSync(full, "utf8") });
      }
    }
  };
  visit(root);
  return files;
}

describe("import layers", () => {
  it("hold across the page's source", () => {
    const files = sourceFiles(resolve(__dirname));
    expect(files.length).toBeGreaterThan(0);
    expect(layerViolations(files)).toEqual([]);
  });

  it.each([
    ["a screen importing the app", "browse/list.tsx", 'import { AppRoot } from "../app/app-root";', true],
    ["data importing the shell", "data/snapshot.ts", 'import { x } from "../shell/filters/x";', true],
    ["search importing data", "search/matching.ts", 'import type { X } from "../data/server-client";', true],
    ["a dynamic import upwards", "shell/top-bar.tsx", 'const m = await import("../product/page");', true],
    ["search importing React", "search/facets.ts", 'import { useMemo } from "react";', true],
    ["records importing a component", "records/product.ts", 'import { Modal } from "../components/modal.tsx";', true],
    ["production code importing test helpers", "search/engine.ts", 'import { g } from "../../tests/support/g";', true],
    ["an area without a layer", "widgets/x.ts", 'import { a } from "../search/engine";', true],
    ["the shell using search and records", "shell/filters/a.ts", 'import { b } from "../../search/engine";\nimport { c } from "../../records/product";', false],
    ["a screen using another screen", "browse/summary.tsx", 'import { Detail } from "../product/detail";', false],
    ["a test using test helpers", "search/x.test.ts", 'import { g } from "../../tests/support/g";', false],
    ["the app using a screen", "app/app-root.tsx", 'import { Home } from "../browse/home";', false],
  ])("%s: reported %s", (_name, path, text, reported) => {
    expect(layerViolations([{ path, text }]).length > 0).toBe(reported);
  });
});
