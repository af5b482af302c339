// Stand-ins for the home screen and the product page until those screens land; they
// show the resolved installation and the shell's controls so start-up can be checked.
import { Link, useParams } from "react-router-dom";
import { UserButton } from "../account/user-button";
import { useAppData } from "../data/app-data-provider";
import { CompanyLogo } from "../data/brand-presentation";
import { getInstallProfile } from "../data/install-profile";
import { useNetwork } from "../data/network-provider";
import { useOfflineSync, useOfflineSyncProgress } from "../data/offline-sync-provider";
import { useProductImage } from "../data/use-product-image";
import type { ProductRecord } from "../records/product";
import { displayTitle } from "../records/catalog-texts";
import { FontSizeControl } from "../components/font-size-control";
import { useI18n } from "../i18n/i18n-provider";
import { LanguageSelector } from "../i18n/language-selector";
import { ThemeToggle } from "../components/theme-toggle";
import { useToast } from "../components/toast-provider";

function ShellBar() {
  return (
    <header className="flex items-center justify-end gap-2 border-b border-border-subtle bg-surface px-4 py-2">
      <LanguageSelector />
      <FontSizeControl />
      <ThemeToggle />
      <UserButton />
    </header>
  );
}

function ProfileCard() {
  const profile = getInstallProfile();
  const { isOnline, isChecking } = useNetwork();
  const { t } = useI18n();
  return (
    <section className="rounded-xl border border-border-subtle bg-card p-6 shadow-sm">
      <h1 data-testid="company-display-name" className="text-xl font-semibold text-content">
        {profile.displayName}
      </h1>
      <p data-testid="company-slug" className="text-sm text-content-secondary">
        {profile.slug}
      </p>
      <p data-testid="network-state" className="mt-2 text-sm text-content-tertiary">
        {isChecking ? t("common.loading") : isOnline ? "online" : "offline"}
      </p>
    </section>
  );
}

function ProductThumb({ companyId, product }: { companyId: unknown; product: ProductRecord }) {
  const image = useProductImage(companyId, product);
  const { locale } = useI18n();
  return (
    <li className="flex flex-col items-center gap-1 rounded-lg border border-border-subtle p-2" data-product-id={product.id}>
      {image ? (
        <img src={image} alt="" className="h-16 w-full object-contain" data-product-image={image} />
      ) : (
        <div className="h-16 w-full bg-page" data-product-image="" />
      )}
      <span className="w-full truncate text-xs text-content-secondary">{displayTitle(product, locale)}</span>
    </li>
  );
}

/** The loaded catalogue and the state of its download, until the home screen replaces this. */
function CatalogCard() {
  const { company, products, totalProducts, loading, loadPhase, error, refresh } = useAppData();
  const { catalogDownloaded, clearOfflineData, syncing } = useOfflineSync();
  const progress = useOfflineSyncProgress();
  return (
    <section className="rounded-xl border border-border-subtle bg-card p-6" data-catalog-state={loading ? "loading" : error ? "error" : "ready"}>
      <div className="h-12 w-48">
        <CompanyLogo company={company} className="h-12 w-48" />
      </div>
      {progress.status === "syncing" || progress.status === "completed" ? (
        <div className="mt-3 h-1 w-full overflow-hidden rounded bg-page">
          <div className="h-full bg-cta transition-all" style={{ width: `${progress.percent}%` }} />
        </div>
      ) : null}
      <dl className="mt-3 grid grid-cols-2 gap-x-4 gap-y-1 text-sm">
        <dt>Produtos</dt>
        <dd data-testid="catalog-product-count">{products.length}</dd>
        <dt>Total</dt>
        <dd data-testid="catalog-total">{totalProducts}</dd>
        <dt>Carga</dt>
        <dd data-testid="catalog-load-phase">{loading ? `loading:${loadPhase}` : loadPhase}</dd>
        <dt>Sincronização</dt>
        <dd data-testid="sync-status">{progress.status}</dd>
        <dt>Progresso</dt>
        <dd data-testid="sync-percent">{progress.percent}</dd>
        <dt>Etapa</dt>
        <dd data-testid="sync-label">{progress.label}</dd>
        <dt>Offline</dt>
        <dd data-testid="catalog-downloaded">{catalogDownloaded ? "sim" : "não"}</dd>
      </dl>
      {error ? (
        <p data-testid="catalog-error" className="mt-2 text-sm text-red-700">
          {error}
        </p>
      ) : null}
      <div className="mt-4 flex gap-3">
        <button type="button" className="rounded-lg border border-border px-3 py-1 text-sm" disabled={syncing} onClick={() => void clearOfflineData()} data-testid="catalog-reload">
          Rebaixar catálogo
        </button>
        {error && !company ? (
          <button type="button" className="rounded-lg border border-border px-3 py-1 text-sm" onClick={() => void refresh()}>
            Tentar novamente
          </button>
        ) : null}
      </div>
      <ul className="mt-4 grid grid-cols-4 gap-2" data-testid="catalog-sample">
        {products.slice(0, 8).map((product) => (
          <ProductThumb key={product.id} companyId={company?.id} product={product} />
        ))}
      </ul>
    </section>
  );
}

export function HomeScreenPlaceholder() {
  const { t } = useI18n();
  const { showToast } = useToast();
  return (
    <div className="min-h-full bg-page">
      <ShellBar />
      <main className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
        <ProfileCard />
        <CatalogCard />
        <section className="rounded-xl border border-border-subtle bg-card p-6">
          <h2 data-testid="welcome-title" className="text-lg font-semibold">
            {t("welcome.title")}
          </h2>
          <p className="text-sm text-content-secondary">{t("welcome.subtitle")}</p>
          <div className="mt-4 flex gap-3">
            <button
              type="button"
              className="rounded-lg bg-cta px-4 py-2 text-sm font-semibold text-white"
              onClick={() => showToast(t("offline.syncing"))}
            >
              {t("welcome.searchAction")}
            </button>
            <Link to="/produto/1" className="rounded-lg border border-border px-4 py-2 text-sm text-content">
              {t("welcome.viewAllTitle")}
            </Link>
          </div>
        </section>
      </main>
    </div>
  );
}

export function ProductPagePlaceholder() {
  const { productId } = useParams();
  const { t } = useI18n();
  return (
    <div className="min-h-full bg-page">
      <ShellBar />
      <main className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
        <ProfileCard />
        <p data-testid="product-id" className="text-content-secondary">
          {t("detail.loadingProduct")} {productId}
        </p>
        <Link to="/" state={{ restore: true }} className="text-cta underline">
          {t("detail.backToProducts")}
        </Link>
      </main>
    </div>
  );
}
