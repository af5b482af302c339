// A deterministic made-up catalogue with the untidy texts real catalogues carry
// (accents, markup, odd blanks, letter-case variants, open year ranges), for the
// differential test and the benchmark.
import type { CategoryNode } from "../../src/records/categories";
import type { ProductRecord } from "../../src/records/product";
import type { SearchCriteria, SearchMode, SortField } from "../../src/search/catalog-filters";

export type Random = () => number;

/** mulberry32: small, fast and the same on every run. */
export function seededRandom(seed: number): Random {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pick = <T>(random: Random, items: readonly T[]): T => items[Math.floor(random() * items.length)];
const chance = (random: Random, p: number) => random() < p;

const MAKERS = ["Volkswagen", "VW", "vw", "Fiat", "FIAT", "Chevrolet", "GM - Chevrolet", "Ford", "Citroën", "CITROEN", "Renault", "Toyota", "Honda", "Hyundai", " Peugeot ", "Nissan\u00a0Motors"];
const MODELS = ["Gol", "GOL", "Polo", "Uno", "Palio", "Onix", "Celta", "Ka", "Fiesta", "C3", "Sandero", "Corolla", "Civic", "HB20", "208", "Versa", "Strada", "Saveiro G5", "Ação Turbo"];
const YEARS = ["2010/2015", "2012", "2010/...", "2010/", "2010/ ", "2010...", "\u200b2011/2013", "2008 a 2012", "", "1999/2003/2005", "2015/2010", "2014/..", "2020/2024", "2016/...", "1998", "12345", "sem ano", "2030/..."];
const PARTS = ["Filtro de óleo", "Filtro de ar", "Pastilha de freio", "Disco de freio", "Amortecedor dianteiro", "Coxim do motor", "Suporte do câmbio", "Bomba d'água", "Correia dentada", "Vela de ignição", "Junta homocinética", "Sensor de rotação", "Válvula termostática", "Kit embreagem", "Rolamento de roda", "Bieleta", "Terminal de direção", "Ação rápida"];
const BRANDS = ["Roda Forte", "RODA FORTE", "Nakata", "Cofap", "Bosch", "Monroe", "  Mahle ", "Fras-le"];
const WORDS = ["reforçado", "o\u0301leo decomposto", "ac\u0327a\u0303o", "original", "premium", "linha pesada", "alta performance", "de", "para", "até", "sua", "coxim", "coxin", "garantia", "x9", "abc-123", "óleo", "ÓLEO", "ação"];

export interface GeneratedCatalog {
  products: ProductRecord[];
  categories: CategoryNode[];
}

function categoryTree(random: Random): CategoryNode[] {
  let next = 1;
  const node = (depth: number): CategoryNode => {
    const id = next++;
    const name = `${pick(random, PARTS).split(" ")[0]} ${id}`;
    const children = depth < 2 ? Array.from({ length: Math.floor(random() * 3) }, () => node(depth + 1)) : [];
    return {
      id_categoria: chance(random, 0.5) ? id : String(id),
      categoria: name,
      traducoes: { english: { nome: `${name} EN` }, spanish: { categoria: `${name} ES` } },
      ...(children.length ? { children } : {}),
    };
  };
  return Array.from({ length: 6 }, () => node(0));
}

function allIds(nodes: CategoryNode[]): string[] {
  return nodes.flatMap((node) => [String(node.id_categoria), ...allIds(node.children ?? [])]);
}

function code(random: Random, i: number): string {
  switch (Math.floor(random() * 6)) {
    case 0: return `RF-${1000 + i}`;
    case 1: return `X${i % 12}`;
    case 2: return ` ab${i}.${i % 7} `;
    case 3: return `${7000 + (i % 50)}`;
    case 4: return `Ç${i}/B`;
    default: return `RF${i}${pick(random, ["A", "B", "c"])}`;
  }
}

export function generateCatalog(count: number, seed = 7): GeneratedCatalog {
  const random = seededRandom(seed);
  const categories = categoryTree(random);
  const ids = [...allIds(categories), "999"];
  const products: ProductRecord[] = [];
  for (let i = 0; i < count; i++) {
    const part = pick(random, PARTS);
    const maker = pick(random, MAKERS);
    const brands = Array.from({ length: 1 + Math.floor(random() * 2) }, () => pick(random, BRANDS));
    const categoryIds = Array.from({ length: 1 + Math.floor(random() * 2) }, () => pick(random, ids));
    const applications = Array.from({ length: Math.floor(random() * (chance(random, 0.15) ? 30 : 4)) }, () => ({
      montadora: chance(random, 0.8) ? maker : pick(random, MAKERS),
      modelo: pick(random, MODELS),
      anos: pick(random, YEARS),
      motor: pick(random, ["1.0", "1.6 8V", "2.0 16v", ""]),
      versao: pick(random, ["Trendline", "Sport", "", "LX"]),
      combustivel: pick(random, ["Flex", "Gasolina", "Diesel"]),
      descricao: chance(random, 0.2) ? pick(random, WORDS) : "",
    }));
    const product: ProductRecord = {
      id: i + 1,
      // Codes sometimes arrive as JSON numbers.
      codigo: chance(random, 0.05) ? ((4000 + i) as unknown as string) : code(random, i),
      titulo: `${part} ${chance(random, 0.4) ? pick(random, WORDS) : ""} ${maker}`,
      catalogo: brands.join(chance(random, 0.5) ? ", " : ","),
      categoria: categoryIds.map((id) => `Categoria ${id}`).join(", "),
      categoria_id: categoryIds.join(chance(random, 0.3) ? " , ," : ","),
      status: pick(random, ["Lancamento", "ativo", ""]),
      texto: `<p>${part} para <b>${maker}</b> ${pick(random, WORDS)}</p><div class="x">Linha ${i % 9}</div>`,
      equivalencia: chance(random, 0.5) ? `<b>EQ${i % 40}</b>, ZX-${i % 13},${pick(random, ["", " Q 77 "])}` : null,
      oem: chance(random, 0.6)
        ? [{ codigo: `${100 + (i % 300)}, 12${i % 1000}`, montadora_nome: maker, montadora_tipo: "Leve" }]
        : [],
      referencia_cruzada: chance(random, 0.4) ? [{ codigo: `CR${i % 77}`, nome: pick(random, BRANDS) }] : null,
      concorrentecodigos: chance(random, 0.3) ? [{ codigo: `KC-${i % 55}`, nome: "Concorrente" }, "junk" as never] : [],
      produtos_adicionais: chance(random, 0.3) ? [{ titulo: "Garantia", texto: "12 meses <i>coxim</i>" }] : [],
      produtos_pdf: chance(random, 0.1) ? [{ nome: "Manual de instalação", nome_customizado: null }] : [],
      produtos_aplicacoes: applications,
      traducoes: {
        english: { titulo: `${part} EN`, descricao: "<p>Quality part</p>", categorias: [{ id_categoria: categoryIds[0], nome: "Filters", slug: "filters" }] },
        spanish: chance(random, 0.5) ? { titulo: `Pieza ${i % 20}`, descricao: "", categorias: [] } : null,
      },
    };
    if (chance(random, 0.2)) product.tags = ["suporte", { deep: ["nível2", { level3: "nivel3", level4: { too: "fundo" } }] }, 42, true];
    if (chance(random, 0.1)) product.pecas = chance(random, 0.5) ? 4 : "4";
    if (chance(random, 0.1)) product.links_compras = [{ link: "https://loja.example/p", loja: "Loja Exemplo" }];
    products.push(product);
  }
  return { products, categories };
}

/** Queries of every kind, made from the catalogue's own texts so most of them hit. */
export function generateQueries(catalog: GeneratedCatalog, count: number, seed = 11): SearchCriteria[] {
  const random = seededRandom(seed);
  const words = new Set<string>();
  for (const product of catalog.products.slice(0, 200)) {
    for (const text of [product.codigo, product.titulo, product.catalogo, product.equivalencia]) {
      for (const word of String(text ?? "").split(/[\s,<>]+/)) if (word) words.add(word);
    }
    for (const entry of product.oem ?? []) words.add(String(entry.codigo).split(",")[0]);
  }
  const vocabulary = [...words, ...WORDS, ...MODELS, ...MAKERS, "2015", "2010", "1899", "2026", "2009/2011", "Ação", "acao", "EQ1", "q 77", "a", "b", "\u200b", "div", "<b>", "filtro 2015", "coxim", "suporte", "o\u0301leo", "\u0303o", "\0"];
  const piece = () => {
    const word = pick(random, vocabulary);
    if (chance(random, 0.3) && word.length > 2) {
      const start = Math.floor(random() * (word.length - 1));
      return word.slice(start, start + 1 + Math.floor(random() * (word.length - start)));
    }
    return chance(random, 0.1) ? word.toUpperCase() : word;
  };
  const queries: SearchCriteria[] = [];
  const ids = allIds(catalog.categories);
  for (let i = 0; i < count; i++) {
    const words = () => Array.from({ length: 1 + Math.floor(random() * 3) }, piece).join(pick(random, [" ", "  ", "\t"]));
    queries.push({
      globalSearch: chance(random, 0.6) ? words() : pick(random, ["", " ", "de", "de para"]),
      search: chance(random, 0.35) ? piece() : "",
      searchMode: pick(random, ["sku", "oem", "cross"] as SearchMode[]),
      category: chance(random, 0.2) ? pick(random, [...ids, "404", " 1 "]) : "",
      catalogo: chance(random, 0.2) ? pick(random, [...BRANDS, "roda forte", "Nada"]) : "",
      montadora: chance(random, 0.25) ? pick(random, [...MAKERS, "volkswagen", "citroën"]) : "",
      modelo: chance(random, 0.15) ? pick(random, [...MODELS, "gol"]) : "",
      ano: chance(random, 0.2) ? pick(random, ["2012", "2015", "2020", "2009", "2026", " ", "2010/2011"]) : "",
      sortField: pick(random, ["access", "title", "code"] as SortField[]),
    });
  }
  return queries;
}
