// The company record and its readings.
import { type Maybe, optionalText, readInteger, readText, type UnknownMembers } from "./read";

export interface ZapConfig extends UnknownMembers {
  chat_zap_widget?: Maybe<string>;
  status_widget?: Maybe<string | number>;
  open?: Maybe<string>;
  close?: Maybe<string>;
  cor?: Maybe<string>;
}

export interface CompanyRecord extends UnknownMembers {
  id?: Maybe<number | string>;
  nome?: Maybe<string>;
  slug?: Maybe<string>;
  versao?: Maybe<number | string>;
  total_produtos?: Maybe<number | string>;
  capa?: Maybe<string>;
  logo?: Maybe<string>;
  logo_dark?: Maybe<string>;
  icon?: Maybe<string>;
  empresa_cor?: Maybe<string>;
  empresa_cor_dark?: Maybe<string>;
  ForceLogin?: Maybe<string>;
  garantia?: Maybe<string>;
  config_zap?: Maybe<ZapConfig>;
  chat_zap?: Maybe<string>;
  loja_oficial?: Maybe<string>;
  cor_pdf?: Maybe<string>;
  layout_pdf?: Maybe<string>;
  // Added by the UI: local copies of the cover and logos.
  capa_local?: Maybe<string>;
  logo_local?: Maybe<string>;
  logo_dark_local?: Maybe<string>;
}

export const ZAP_DEFAULT_COLOR = "#25D366";
export const PDF_DEFAULT_COLOR = "#0c66c0";

/** `nome` up to the first " - ", then up to the first " LTDA" (case-sensitive), trimmed. */
export function companyShortName(company: CompanyRecord): string {
  const name = readText(company.nome);
  let short = name;
  const dash = short.indexOf(" - ");
  if (dash >= 0) short = short.slice(0, dash);
  const legal = short.indexOf(" LTDA");
  if (legal >= 0) short = short.slice(0, legal);
  short = short.trim();
  return short === "" ? name : short;
}

/** Address of the company icon: `icon`, else `logo`; null when neither is set. */
export function companyIconSource(company: CompanyRecord): string | null {
  return optionalText(company.icon) ?? optionalText(company.logo);
}

/**
 * A colour text as the brand colour: "#" plus 3 or 6 hex digits unchanged, the bare
 * digits get a "#", any other non-empty text passes unchanged, blank gives null.
 */
export function readBrandColor(value: unknown): string | null {
  const text = readText(value);
  if (text === "") return null;
  if (/^[0-9a-fA-F]{3}$|^[0-9a-fA-F]{6}$/.test(text)) return `#${text}`;
  return text;
}

/** Accent colour of the PDF catalogue: `cor_pdf`, else `empresa_cor`, else the default blue. */
export function pdfAccentColor(company: CompanyRecord): string {
  return readBrandColor(company.cor_pdf) ?? readBrandColor(company.empresa_cor) ?? PDF_DEFAULT_COLOR;
}

/** The company requires a login when `ForceLogin` is exactly "S". */
export function companyForcesLogin(company: CompanyRecord): boolean {
  return readText(company.ForceLogin) === "S";
}

/**
 * The snapshot total: the products answer's "total_produtos", else its "total", else
 * the company's `total_produtos`, else 0.
 */
export function readTotalProducts(answer: unknown, company: CompanyRecord | null): number {
  const members = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  return (
    readInteger(members.total_produtos) ??
    readInteger(members.total) ??
    readInteger(company?.total_produtos) ??
    0
  );
}
