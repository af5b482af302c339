// A deliberately plain second engine, written straight from the rules with no indexes,
// no caches and no shortcuts. The differential test holds the real engine to it.
import type { CategoryNode } from "../../src/records/categories";
import type { ProductRecord } from "../../src/records/product";
import type { CatalogFilters, SearchCriteria } from "../../src/search/catalog-filters";

type Json = Record<string, unknown>;

const txt = (value: unknown): string =>
  typeof value === "string" ? value.trim() : typeof value === "number" && Number.isFinite(value) ? String(value) : "";
const list = (value: unknown): Json[] =>
  Array.isArray(value) ? value.filter((item): item is Json => item !== null && typeof item === "object") : [];
const commas = (value: unknown): string[] =>
  txt(value).split(",").map((piece) => piece.trim()).filter((piece) => piece !== "");

const lower = (text: string) => text.toLowerCase();
const ptLower = (text: string) => text.toLocaleLowerCase("pt-BR");
const ptUpper = (text: string) => text.toLocaleUpperCase("pt-BR");
const normal = (text: string) => ptLower(text).normalize("NFD").replace(/[\u0300-\u036f]/g, "").trim();
const clean = (text: string) =>
  text.normalize("NFC").replace(/[\u200b\u200c\u200d\ufeff]/g, "").replace(/\u00a0/g, " ").replace(/\s+/g, " ").trim();
const noTags = (text: string) => text.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim();

export function refLooseEqual(a: string, b: string): boolean {
  const ca = clean(a);
  const cb = clean(b);
  return ca !== "" && cb !== "" && ptLower(ca) === ptLower(cb);
}

export function refOptionList(texts: string[], upper: boolean): string[] {
  const seen = new Map<string, string>();
  for (const text of texts) {
    const c = clean(text);
    if (c === "") continue;
    if (!seen.has(ptLower(c))) seen.set(ptLower(c), upper ? ptUpper(c) : c);
  }
  return [...seen.values()].sort(new Intl.Collator("pt-BR").compare);
}

export function refTokenize(text: string, synonyms = true): string[] {
  const stop = ["do", "de", "da", "para", "ate", "seu", "sua", "e", "o"];
  const out: string[] = [];
  for (const piece of text.toLowerCase().trim().split(/\s+/)) {
    let token = normal(piece);
    if (token === "" || stop.includes(token)) continue;
    if (synonyms && (token === "coxim" || token === "coxin")) token = "suporte";
    if (!out.includes(token)) out.push(token);
  }
  return out;
}

const isYear = (token: string) => /^[0-9]{4}$/.test(token) && +token >= 1900 && +token <= 2100;
const isCodeLike = (token: string) => /^[\p{L}0-9][\p{L}0-9._/-]*$/u.test(token) && /[0-9]/.test(token);
const numbersOf = (text: string) => (text.match(/[0-9]{4}/g) ?? []).map(Number);

export function refYearMatches(a: string, y: string): boolean {
  if (y.trim() === "" || refLooseEqual(a, y)) return true;
  const ca = clean(a);
  if (ca === "") return false;
  const ny = numbersOf(y.trim());
  const na = numbersOf(ca);
  if (ny.length === 0 || na.length === 0) return ptLower(ca).includes(ptLower(y.trim()));
  const lo = Math.min(...ny);
  const hi = Math.max(...ny);
  const open = ca.includes("...") || /\/\s*$/.test(ca);
  if (na.length === 1) return open ? hi >= na[0] : lo === na[0] && hi === na[0];
  const from = Math.min(na[0], na[1]);
  const to = Math.max(na[0], na[1]);
  return open ? hi >= from : lo <= to && hi >= from;
}

const KEYWORDS = [
  "tags", "marcadores", "palavra_chave", "palavras_chave", "keywords", "keyword", "termos",
  "termos_busca", "search_terms", "pecas", "pecas_tipo", "como_funciona", "equivalenciashow",
  "codigos_antigos", "relacionados", "acompanha", "opcionais", "links_compras",
];

function translationTexts(p: ProductRecord): string[] {
  const out: string[] = [];
  const tr = p.traducoes;
  if (!tr || typeof tr !== "object" || Array.isArray(tr)) return out;
  for (const block of Object.values(tr)) {
    if (!block || typeof block !== "object" || Array.isArray(block)) continue;
    const b = block as Json;
    out.push(txt(b.titulo), txt(b.descricao));
    for (const c of list(b.categorias)) out.push(txt(c.nome), txt(c.slug));
  }
  return out.filter((t) => t !== "");
}

function keywordStrings(value: unknown, level: number, out: string[]) {
  if (level > 3) return;
  if (typeof value === "string") out.push(value);
  else if (Array.isArray(value)) for (const v of value) keywordStrings(v, level + 1, out);
  else if (value && typeof value === "object") for (const v of Object.values(value)) keywordStrings(v, level + 1, out);
}

const joinText = (pieces: string[]) => lower(pieces.map(noTags).filter((p) => p !== "").join(" "));

// The texts are rebuilt from the record for every question; this memo only saves the
// repeated rebuilding within one run of the test and holds no state of its own.
const memo = new WeakMap<ProductRecord, Map<string, string>>();
function remember(p: ProductRecord, name: string, make: () => string): string {
  let texts = memo.get(p);
  if (!texts) memo.set(p, (texts = new Map()));
  let text = texts.get(name);
  if (text === undefined) texts.set(name, (text = make()));
  return text;
}

const productText = (p: ProductRecord) => remember(p, "product", () => buildProductText(p));
const applicationText = (p: ProductRecord) => remember(p, "application", () => buildApplicationText(p));

function buildProductText(p: ProductRecord): string {
  const pieces = [
    "codigo", "titulo", "catalogo", "categoria", "status", "flag", "posicao", "lado", "situacao",
    "equivalencia", "texto", "caracteristicas",
  ].map((k) => txt(p[k]));
  pieces.push(...commas(p.catalogo));
  for (const o of list(p.oem)) pieces.push(txt(o.codigo), txt(o.montadora_nome), txt(o.montadora_tipo), ...commas(o.codigo));
  for (const r of [...list(p.referencia_cruzada), ...list(p.concorrentecodigos)]) pieces.push(txt(r.codigo), txt(r.nome));
  for (const a of list(p.produtos_adicionais)) pieces.push(txt(a.titulo), txt(a.texto));
  for (const m of list(p.produtos_pdf)) pieces.push(txt(m.nome), txt(m.nome_customizado));
  for (const k of KEYWORDS) keywordStrings(p[k], 0, pieces);
  pieces.push(...translationTexts(p));
  return joinText(pieces);
}

function buildApplicationText(p: ProductRecord): string {
  const fields = ["montadora", "modelo", "anos", "motor", "versao", "combustivel", "transmissao", "direcao", "diferencial", "descricao", "tipo", "tipo_aplicacao"];
  return joinText(list(p.produtos_aplicacoes).flatMap((a) => fields.map((f) => txt(a[f]))));
}

const fullText = (p: ProductRecord) => normal(productText(p) + " " + applicationText(p));
const titleCollator = new Intl.Collator("pt-BR");
const codeCollator = new Intl.Collator("pt-BR", { numeric: true });
const equivalence = (p: ProductRecord) => noTags(txt(p.equivalencia));

function codeMatch(p: ProductRecord, t: string): boolean {
  if (lower(txt(p.codigo)).includes(t)) return true;
  if (list(p.oem).some((o) => commas(o.codigo).some((c) => lower(c).includes(t)))) return true;
  if ([...list(p.referencia_cruzada), ...list(p.concorrentecodigos)].some((r) => lower(txt(r.codigo)).includes(t))) return true;
  return commas(equivalence(p)).some((c) => lower(c).includes(t));
}

// Translation texts serve as titles without their markup, like the equivalences as codes.
const titleList = (p: ProductRecord) => [txt(p.titulo), txt(p.categoria), ...translationTexts(p).map(noTags)];
const titleMatch = (p: ProductRecord, t: string) => titleList(p).some((x) => x !== "" && lower(x).includes(t));

function tokenMatch(p: ProductRecord, t: string, codeQuery: boolean): boolean {
  if (isYear(t)) return list(p.produtos_aplicacoes).some((a) => refYearMatches(txt(a.anos), t));
  if (codeQuery) return codeMatch(p, t) || titleMatch(p, t) || fullText(p).includes(t);
  return codeMatch(p, t) || titleMatch(p, t) || applicationText(p).includes(t) || fullText(p).includes(t) || productText(p).includes(t);
}

function panelMatch(p: ProductRecord, s: string, mode: string): boolean {
  if (mode === "oem") return list(p.oem).some((o) => commas(o.codigo).some((c) => lower(c).includes(s)) || lower(txt(o.montadora_nome)).includes(s));
  if (mode === "cross") return [...list(p.referencia_cruzada), ...list(p.concorrentecodigos)].some((r) => lower(txt(r.codigo)).includes(s) || lower(txt(r.nome)).includes(s));
  return lower(txt(p.codigo)).includes(s) || titleMatch(p, s);
}

function termScore(text: string, t: string): number | null {
  if (text === "") return null;
  const l = lower(text);
  if (!l.includes(t)) return null;
  if (l === t) return 0;
  if (l.startsWith(t)) return 10 + (l.length - t.length);
  return 100 + l.indexOf(t) + 2 * (l.length - t.length);
}

function best(texts: string[], t: string, base = 0): number | null {
  let found: number | null = null;
  for (const x of texts) {
    const s = termScore(x, t);
    if (s !== null && (found === null || s < found)) found = s;
  }
  return found === null ? null : base + found;
}

function codeList(p: ProductRecord): string[] {
  const out = [txt(p.codigo)];
  for (const o of list(p.oem)) out.push(txt(o.codigo), ...commas(o.codigo));
  for (const r of list(p.referencia_cruzada)) out.push(txt(r.codigo));
  for (const r of list(p.concorrentecodigos)) out.push(txt(r.codigo));
  out.push(equivalence(p), ...commas(equivalence(p)));
  return out;
}

function tokenScore(p: ProductRecord, t: string, codeQuery: boolean): number {
  const candidates: number[] = [];
  const c = best(codeList(p), t);
  if (c !== null) candidates.push(c);
  const ti = best(titleList(p), t, 1000);
  if (ti !== null) candidates.push(ti);
  if (!codeQuery) {
    const a = applicationText(p).indexOf(t);
    if (a >= 0) candidates.push(2000 + a);
    const pt = productText(p).indexOf(t);
    if (pt >= 0) candidates.push(2500 + pt);
  }
  return candidates.length === 0 ? 10000 : Math.min(...candidates);
}

function panelScore(p: ProductRecord, s: string, mode: string): number {
  let found: number | null;
  if (mode === "oem") found = best(list(p.oem).flatMap((o) => [txt(o.codigo), ...commas(o.codigo), txt(o.montadora_nome)]), s);
  else if (mode === "cross") found = best([...list(p.referencia_cruzada), ...list(p.concorrentecodigos)].flatMap((r) => [txt(r.codigo), txt(r.nome)]), s);
  else {
    const options = [termScore(txt(p.codigo), s), best(titleList(p), s, 1000)].filter((x): x is number => x !== null);
    found = options.length ? Math.min(...options) : null;
  }
  return found === null ? Infinity : found;
}

function subtreeIds(tree: CategoryNode[], id: string): Set<string> | null {
  for (const node of list(tree) as CategoryNode[]) {
    if (txt(node.id_categoria) === id) {
      const ids = new Set<string>();
      const walk = (n: CategoryNode) => {
        if (txt(n.id_categoria)) ids.add(txt(n.id_categoria));
        for (const child of list(n.children) as CategoryNode[]) walk(child);
      };
      walk(node);
      // A repeated id elsewhere in the tree adds that subtree too.
      const other = subtreeIds(list(node.children) as CategoryNode[], id);
      if (other) for (const x of other) ids.add(x);
      return ids;
    }
    const found = subtreeIds(list(node.children) as CategoryNode[], id);
    if (found) {
      const rest = subtreeIds((list(tree) as CategoryNode[]).slice((list(tree) as CategoryNode[]).indexOf(node) + 1), id);
      if (rest) for (const x of rest) found.add(x);
      return found;
    }
  }
  return null;
}

function applicationPasses(p: ProductRecord, maker: string, model: string, year: string): boolean {
  if (!maker.trim() && !model.trim() && !year.trim()) return true;
  return list(p.produtos_aplicacoes).some(
    (a) =>
      (!maker.trim() || refLooseEqual(txt(a.montadora), maker)) &&
      (!model.trim() || refLooseEqual(txt(a.modelo), model)) &&
      (!year.trim() || refYearMatches(txt(a.anos), year)),
  );
}

function facetPasses(p: ProductRecord, f: CatalogFilters, tree: CategoryNode[], skip: string): boolean {
  if (skip !== "category" && f.category.trim()) {
    const ids = subtreeIds(tree, f.category.trim());
    if (!ids || !commas(p.categoria_id).some((id) => ids.has(id))) return false;
  }
  if (skip !== "brand" && f.catalogo.trim()) {
    if (!commas(p.catalogo).some((b) => refLooseEqual(b, f.catalogo.trim()))) return false;
  }
  return applicationPasses(
    p,
    skip === "maker" ? "" : f.montadora,
    skip === "model" ? "" : f.modelo,
    skip === "year" ? "" : f.ano,
  );
}

function textPasses(p: ProductRecord, globalSearch: string, search: string, mode: string): boolean {
  const g = lower(globalSearch.trim());
  const s = lower(search.trim());
  if (g) {
    const tokens = refTokenize(g);
    const codeQuery = tokens.length === 1 && isCodeLike(tokens[0]);
    if (!tokens.every((t) => tokenMatch(p, t, codeQuery))) return false;
  }
  return !s || panelMatch(p, s, mode);
}

export function refFilterAndSort(products: ProductRecord[], c: SearchCriteria, tree: CategoryNode[]): ProductRecord[] {
  const g = lower(c.globalSearch.trim());
  const s = lower(c.search.trim());
  const facetsSet = [c.category, c.catalogo, c.montadora, c.modelo, c.ano].some((x) => x.trim() !== "");
  if (!g && !s && !facetsSet && c.sortField === "access") return products;
  const kept = products.filter((p) => textPasses(p, c.globalSearch, c.search, c.searchMode) && facetPasses(p, c, tree, ""));
  const byField = (a: ProductRecord, b: ProductRecord) => {
    if (c.sortField === "title") return titleCollator.compare(txt(a.titulo), txt(b.titulo));
    if (c.sortField === "code") return codeCollator.compare(txt(a.codigo), txt(b.codigo));
    return 0;
  };
  if (!g && !s) return [...kept].sort(byField);
  const tokens = g ? refTokenize(g) : [];
  const codeQuery = tokens.length === 1 && isCodeLike(tokens[0]);
  const score = (p: ProductRecord) =>
    tokens.reduce((sum, t) => sum + tokenScore(p, t, codeQuery), 0) + (s ? panelScore(p, s, c.searchMode) : 0);
  // Scored once per product; the comparison only reads the figures.
  const scored = kept.map((p) => ({ p, score: score(p) }));
  return scored.sort((a, b) => (a.score === b.score ? byField(a.p, b.p) : a.score < b.score ? -1 : 1)).map((x) => x.p);
}

function yearList(anos: string, now: number): number[] {
  const ca = clean(anos);
  const nums = numbersOf(ca);
  if (nums.length === 0) return [];
  const open = ca.includes("...") || /\/\s*$/.test(ca);
  const from = Math.min(...nums);
  if (nums.length === 1 && !open) return [from];
  const to = open ? now : Math.max(...nums);
  const out: number[] = [];
  for (let y = from; y <= to; y++) out.push(y);
  return out;
}

export function refFacetOptions(products: ProductRecord[], f: CatalogFilters, globalSearch: string, tree: CategoryNode[], now: number) {
  const base = products.filter((p) => textPasses(p, globalSearch, f.search, f.searchMode));
  const set = (skip: string) => base.filter((p) => facetPasses(p, f, tree, skip));
  const apps = (ps: ProductRecord[]) => ps.flatMap((p) => list(p.produtos_aplicacoes));
  const manufacturers = refOptionList(apps(set("maker")).map((a) => txt(a.montadora)), true);
  const brands = refOptionList(set("brand").flatMap((p) => commas(p.catalogo)), false);
  const models = f.montadora.trim()
    ? refOptionList(apps(set("model")).filter((a) => refLooseEqual(txt(a.montadora), f.montadora)).map((a) => txt(a.modelo)), true)
    : [];
  const yearSet = new Set<number>();
  for (const a of apps(set("year"))) {
    if (f.montadora.trim() && !refLooseEqual(txt(a.montadora), f.montadora)) continue;
    if (f.modelo.trim() && !refLooseEqual(txt(a.modelo), f.modelo)) continue;
    for (const y of yearList(txt(a.anos), now)) yearSet.add(y);
  }
  const years = [...yearSet].sort((a, b) => a - b).map((y) => String(y).padStart(4, "0"));
  const used = new Set(set("category").flatMap((p) => commas(p.categoria_id)));
  const prune = (nodes: CategoryNode[]): CategoryNode[] =>
    (list(nodes) as CategoryNode[]).flatMap((n) => {
      const kids = prune(list(n.children) as CategoryNode[]);
      if (!used.has(txt(n.id_categoria)) && kids.length === 0) return [];
      const copy: CategoryNode = { ...n };
      delete copy.children;
      if (kids.length) copy.children = kids;
      return [copy];
    });
  return { manufacturers, brands, models, years, categoryTree: prune(tree) };
}
