// The tabbed body of the product detail: one tab per kind of content the product has.
import { BookOpen, Car, ExternalLink, FileText, Hash, Info, Link2, ShieldCheck, Video, Wrench, type LucideIcon } from "lucide-react";
import { useEffect, useState, type KeyboardEvent } from "react";
import type { TranslationKey } from "../i18n/i18n";
import { useI18n } from "../i18n/i18n-provider";
import type { CompanyRecord } from "../records/company";
import { manualDisplayName, type AdditionalEntry, type ApplicationEntry, type ManualEntry, type ProductRecord } from "../records/product";
import { optionalText, readList, readText, upperPt } from "../records/read";
import { CompatibleDialog } from "./compatible-dialog";
import {
  applicationDetails,
  applicationGroups,
  crossReferenceEntries,
  descriptionHtml,
  keptTab,
  oemEntries,
  productTabs,
  productVideoIds,
  videoEmbedAddress,
  type CodeEntry,
  type TabId,
} from "./detail-rules";
import { RichText } from "./rich-text";
import { openExternal } from "../host/shell";

const TAB_ICONS: Record<TabId, LucideIcon> = {
  aplicacoes: Car,
  descricao: FileText,
  oem: Hash,
  equivalencias: Link2,
  adicionais: Info,
  garantia: ShieldCheck,
  manuais: BookOpen,
  videos: Video,
};

const EMPTY_TEXT: Record<TabId, TranslationKey> = {
  aplicacoes: "detail.empty.applications",
  descricao: "detail.empty.description",
  oem: "detail.empty.oem",
  equivalencias: "detail.empty.equivalences",
  adicionais: "detail.empty.additional",
  garantia: "detail.empty.warranty",
  manuais: "detail.empty.manuals",
  videos: "detail.empty.videos",
};

function Empty({ tab }: { tab: TabId }) {
  const { t } = useI18n();
  return <p className="py-6 text-center text-sm text-content-secondary" data-tab-empty={tab}>{t(EMPTY_TEXT[tab])}</p>;
}

function CodeChip({ code }: { code: string }) {
  return <span className="rounded-md border border-border px-2 py-0.5 font-mono text-xs font-semibold uppercase text-content">{code}</span>;
}

/** OEM lines name the maker upper-cased; cross references show the name as recorded. */
function CodeLines({ entries, upperNames }: { entries: CodeEntry[]; upperNames: boolean }) {
  return (
    <ul className="space-y-1.5">
      {entries.map((entry, position) => (
        <li key={position} className="flex flex-wrap items-center gap-2 text-sm">
          {entry.name ? <span className="font-semibold text-content-secondary">{upperNames ? upperPt(entry.name) : entry.name}:</span> : null}
          <CodeChip code={upperPt(entry.code)} />
        </li>
      ))}
    </ul>
  );
}

function ApplicationRow({ application, onOpen }: { application: ApplicationEntry; onOpen: () => void }) {
  const version = upperPt(readText(application.versao));
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onOpen();
  };
  return (
    <div
      role="button"
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      className="flex cursor-pointer flex-wrap items-center gap-2 border-b border-border-subtle px-2 py-2 text-sm last:border-b-0 hover:bg-surface-hover"
      data-application-row=""
    >
      <Wrench size={14} className="shrink-0 text-content-tertiary" />
      <b className="text-content">{upperPt(readText(application.modelo))}</b>
      {version ? <span className="rounded border border-border px-1.5 text-xs text-content-secondary">{version}</span> : null}
      <span className="min-w-0 flex-1 text-xs text-content-secondary">
        {applicationDetails(application).map((detail) => ` - ${detail}`).join("")}
      </span>
      <span className="shrink-0 text-xs font-semibold text-content">{readText(application.anos)}</span>
      <button
        type="button"
        onClick={(event) => {
          event.stopPropagation();
          onOpen();
        }}
        className="shrink-0 rounded-md border border-border px-2 py-0.5 text-xs text-cta hover:bg-accent-subtle"
      >
        Ver produtos compatíveis
      </button>
    </div>
  );
}

function ApplicationsTab({ product, onOpen }: { product: ProductRecord; onOpen: (application: ApplicationEntry) => void }) {
  const groups = applicationGroups(product);
  if (groups.length === 0) return <Empty tab="aplicacoes" />;
  return (
    <div className="space-y-4">
      {groups.map((group) => (
        <section key={group.manufacturer} className="overflow-hidden rounded-lg border border-border-subtle" data-application-group={group.manufacturer}>
          <h3 className="flex items-center justify-between bg-card-header px-3 py-1.5 text-sm font-bold text-cta">
            <span>{group.manufacturer}</span>
            <span className="flex items-center gap-1 text-xs font-semibold text-content-secondary">
              <Car size={14} />
              {group.type}
            </span>
          </h3>
          {group.applications.map((application, position) => (
            <ApplicationRow key={position} application={application} onOpen={() => onOpen(application)} />
          ))}
        </section>
      ))}
    </div>
  );
}

function TabContent({ tab, product, company, onOpenApplication }: {
  tab: TabId;
  product: ProductRecord;
  company: CompanyRecord | null;
  onOpenApplication: (application: ApplicationEntry) => void;
}) {
  const { t, locale } = useI18n();
  switch (tab) {
    case "aplicacoes":
      return <ApplicationsTab product={product} onOpen={onOpenApplication} />;
    case "descricao": {
      const html = descriptionHtml(product, locale);
      return html ? <RichText html={html} /> : <Empty tab={tab} />;
    }
    case "oem": {
      const entries = oemEntries(product);
      return entries.length > 0 ? <CodeLines entries={entries} upperNames /> : <Empty tab={tab} />;
    }
    case "equivalencias": {
      const entries = crossReferenceEntries(product);
      const html = optionalText(product.equivalencia);
      if (entries.length === 0 && !html) return <Empty tab={tab} />;
      return (
        <div className="space-y-3">
          {entries.length > 0 ? <CodeLines entries={entries} upperNames={false} /> : null}
          {html ? <RichText html={html} /> : null}
        </div>
      );
    }
    case "adicionais": {
      const entries = readList<AdditionalEntry>(product.produtos_adicionais).filter((entry) => entry !== null && typeof entry === "object");
      if (entries.length === 0) return <Empty tab={tab} />;
      return (
        <dl className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          {entries.map((entry, position) => (
            <div key={position} className="rounded-lg border border-border-subtle p-3">
              <dt className="text-[0.65rem] font-semibold uppercase tracking-wide text-content-tertiary">{readText(entry.titulo)}</dt>
              <dd className="text-sm text-content">{readText(entry.texto)}</dd>
            </div>
          ))}
        </dl>
      );
    }
    case "garantia": {
      const html = optionalText(company?.garantia);
      return html ? <RichText html={html} /> : <Empty tab={tab} />;
    }
    case "manuais": {
      const manuals = readList<ManualEntry>(product.produtos_pdf).filter((entry) => entry !== null && typeof entry === "object");
      if (manuals.length === 0) return <Empty tab={tab} />;
      return (
        <ul className="space-y-2">
          {manuals.map((manual, position) => {
            const kind = optionalText(manual.pdf_tipo);
            return (
              <li key={position}>
                <a
                  href={readText(manual.pdf)}
                  target="_blank"
                  rel="noreferrer noopener"
                  onClick={(event) => {
                    event.preventDefault();
                    const address = readText(manual.pdf);
                    if (address !== "") void openExternal(address).catch(() => undefined);
                  }}
                  className="flex items-center gap-3 rounded-lg border border-border-subtle px-3 py-2 hover:bg-surface-hover"
                  data-manual=""
                >
                  <FileText size={18} className="shrink-0 text-cta" />
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-semibold text-content">{manualDisplayName(manual, position)}</span>
                    {kind ? <span className="block text-[0.65rem] uppercase tracking-wide text-content-tertiary">{kind}</span> : null}
                  </span>
                  <ExternalLink size={16} className="shrink-0 text-content-tertiary" />
                </a>
              </li>
            );
          })}
        </ul>
      );
    }
    case "videos": {
      const ids = productVideoIds(product);
      if (ids.length === 0) return <Empty tab={tab} />;
      return (
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          {ids.map((id) => (
            <div key={id} className="aspect-video overflow-hidden rounded-lg bg-black">
              <iframe
                src={videoEmbedAddress(id)}
                title={t("compare.productVideo")}
                allow="accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture"
                allowFullScreen
                className="h-full w-full"
                data-video-id={id}
              />
            </div>
          ))}
        </div>
      );
    }
  }
}

export function DetailTabs({ product, company }: { product: ProductRecord; company: CompanyRecord | null }) {
  const { t, formatNumber } = useI18n();
  const tabs = productTabs(product, company);
  const [current, setCurrent] = useState<TabId | null>(() => keptTab(null, tabs));
  const [application, setApplication] = useState<ApplicationEntry | null>(null);
  const shown = keptTab(current, tabs);
  if (shown !== current) setCurrent(shown);

  // Another product closes the compatible-products dialog.
  useEffect(() => setApplication(null), [product.id]);

  if (shown === null) return null;
  return (
    <section className="rounded-xl border border-border-subtle bg-card shadow-sm" data-detail-tabs="">
      {tabs.length > 1 ? (
        <div role="tablist" className="flex overflow-x-auto border-b border-border-subtle">
          {tabs.map((tab) => {
            const Icon = TAB_ICONS[tab.id];
            const selected = tab.id === shown;
            return (
              <button
                key={tab.id}
                type="button"
                role="tab"
                aria-selected={selected}
                onClick={() => setCurrent(tab.id)}
                className={`flex shrink-0 items-center gap-1.5 border-b-2 px-3 py-2.5 text-sm font-semibold transition-colors ${
                  selected ? "border-cta text-cta" : "border-transparent text-content-secondary hover:text-content"
                }`}
                data-tab={tab.id}
              >
                <Icon size={15} />
                {t(`detail.tabs.${tab.id}` as TranslationKey)}
                {tab.count > 1 ? (
                  <span className="rounded-full bg-accent-subtle px-1.5 text-[0.65rem] text-cta" data-tab-badge="">
                    {formatNumber(tab.count)}
                  </span>
                ) : null}
              </button>
            );
          })}
        </div>
      ) : null}
      <div role={tabs.length > 1 ? "tabpanel" : undefined} className="p-4" data-tab-content={shown}>
        <TabContent tab={shown} product={product} company={company} onOpenApplication={setApplication} />
      </div>
      {application ? <CompatibleDialog application={application} onClose={() => setApplication(null)} /> : null}
    </section>
  );
}
